#include "devices/importwizard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "comm/readermanager.h"
#include "controls/qtext.h"
#include "core/texts.h"
#include "devices/devicestext.h"
#include "image/espalocalprocdb.h"
#include "image/localprocdb.h"

using namespace Devices;

namespace {

QPalette BlueText(QPalette palette) {
    palette.setColor(QPalette::Text, Qt::blue);
    palette.setColor(QPalette::WindowText, Qt::blue);
    return palette;
}

QPushButton* WizardButton(int textId, const char* name, QWidget* parent) {
    auto* button = new QPushButton(ResText(textId), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);  // Enter presses nothing by itself
    return button;
}

}  // namespace

CImportWizard::CImportWizard(const PageContext& context, uint32_t master, Ravik2::ImportPause pause,
                             QWidget* parent)
    : QDialog(parent),
      m_context(context),
      m_master(master),
      m_pause(std::move(pause)),
      m_form(context.store) {
    setObjectName(QStringLiteral("importWizard"));
    setWindowTitle(ResText(IDS_IMPORT_WIZARD));
    m_row = m_form.Load(master);
    CreateControls();
    resize(520, 520);
}

void CImportWizard::CreateControls() {
    auto* title = new QLabel(ResText(IDS_IMPORT_PAGE), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* prompt = new QLabel(ResText(IDS_IMPORT_PROMPT), this);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("categories"));
    m_list->setAccessibleName(ResText(IDS_CATEGORIES));
    m_list->setHeaderLabels({ResText(IDS_CATEGORIES)});
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setFont(QFont(QStringLiteral("VivOrav1"), 10));
    m_list->setFixedHeight(90);
    const int rows = m_row.badgesRow ? 2 : 1;
    for (int row = 0; row < rows; ++row) {
        auto* item =
            new QTreeWidgetItem(m_list, {ResText(row == 0 ? IDS_CATEGORY_RULES : IDS_CATEGORY_BADGES)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
    connect(m_list, &QTreeWidget::itemChanged, this, &CImportWizard::OnCategoryChanged);

    auto* help = new QGroupBox(ResText(IDS_IMPORT_HELP), this);
    help->setPalette(BlueText(help->palette()));
    auto* explanation = new QPlainTextEdit(ResText(IDS_IMPORT_EXPLANATION), help);
    explanation->setObjectName(QStringLiteral("explanation"));
    explanation->setAccessibleName(ResText(IDS_IMPORT_HELP));
    explanation->setReadOnly(true);
    explanation->setPalette(BlueText(explanation->palette()));
    (new QVBoxLayout(help))->addWidget(explanation);

    m_overwrite = new QCheckBox(ResText(IDS_OVERWRITE_NAMES), this);
    m_overwrite->setObjectName(QStringLiteral("overwrite"));
    m_overwrite->setEnabled(m_row.overwriteEnabled);
    connect(m_overwrite, &QCheckBox::toggled, this, [this](bool on) { m_row.overwrite = on; });

    m_logLabel = new QLabel(ResText(IDS_IMPORT_LOG), this);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("progressLog"));
    m_log->setReadOnly(true);
    m_log->setPalette(BlueText(m_log->palette()));
    // Room for several whole lines, whatever room the window leaves: a line is never cut.
    constexpr int kLogLines = 6;
    m_log->setMinimumHeight(kLogLines * m_log->fontMetrics().lineSpacing() + 2 * m_log->frameWidth() +
                            2 * static_cast<int>(m_log->document()->documentMargin() + 0.5));
    m_logLabel->setBuddy(m_log);
    m_logLabel->hide();
    m_log->hide();

    m_import = WizardButton(IDS_IMPORT_BUTTON, "import", this);
    m_close = WizardButton(IDS_CLOSE_BUTTON, "close", this);
    connect(m_import, &QPushButton::clicked, this, &CImportWizard::DoImport);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_import);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{title, prompt, m_list, help, m_overwrite, m_logLabel, m_log})
        layout->addWidget(widget);
    layout->addStretch();
    layout->addLayout(buttons);
}

QTreeWidgetItem* CImportWizard::CategoryRow(int row) const {
    return row < m_list->topLevelItemCount() ? m_list->topLevelItem(row) : nullptr;
}

void CImportWizard::OnCategoryChanged(QTreeWidgetItem*) {
    m_row.rules = CategoryRow(0) && CategoryRow(0)->checkState(0) == Qt::Checked;
    m_row.badges = CategoryRow(1) && CategoryRow(1)->checkState(0) == Qt::Checked;
    CImportForm::CategoryChanged(m_row);
    m_overwrite->setEnabled(m_row.overwriteEnabled);
    if (!m_row.overwrite) m_overwrite->setChecked(false);
}

void CImportWizard::DoImport() {
    if (m_importing) return;  // a press while the importer runs starts nothing
    if (const Forms::Refusal refusal = m_form.Check(m_row))
        return Controls::ShowRefusal(m_context.prompter, refusal);
    const auto ask = [this](const std::string& question) {
        return Controls::Confirm(m_context.prompter, question, {}, Controls::BoxIcon::Question);
    };
    if (!CImportForm::Confirm(m_row, ask)) return;
    m_log->clear();
    m_logLabel->show();
    m_log->show();
    m_importing = true;
    m_close->setEnabled(false);
    RunImporter();
    m_close->setEnabled(true);
    m_importing = false;
}

void CImportWizard::RunImporter() {
    Ravik2::CManagerImportDevices<RavikNG::CReaderManager> devices(m_context.manager);
    if (m_row.kind == ImageKind::RfReader) {
        CLocalProcDB image(m_context.store, devices, &m_context.prompter, m_pause);
        image.ImportImage(m_master, m_row.rules, m_row.badges, m_row.overwrite, this);
    } else if (m_row.kind == ImageKind::Espa) {
        CEspaLocalProcDB image(m_context.store, devices, &m_context.prompter, m_pause);
        image.ImportImage(m_master, m_row.rules, 0, m_row.overwrite, this);
    }
}

void CImportWizard::ImportProgress(const std::string& text) {
    m_log->appendPlainText(ToQ(text));
    // The log shown as the import starts gets its size only when the layout runs: run it now,
    // so the log scrolls for the viewport it really has, and show the last line whole.
    if (layout()) layout()->activate();
    m_log->moveCursor(QTextCursor::End);
    m_log->ensureCursorVisible();
    // Painted now: the import holds this thread until it ends, and takes no input meanwhile.
    m_log->repaint();
    repaint();
}
