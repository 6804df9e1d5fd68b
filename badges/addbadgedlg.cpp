#include "badges/addbadgedlg.h"

#include <malloc.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmapCache>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include "badges/addmanualbadgedlg.h"
#include "badges/badgestext.h"
#include "badges/dialoglook.h"
#include "badges/enrolment.h"
#include "badges/listctrladdbadges.h"
#include "controls/coloredctrls.h"
#include "controls/pageinterfaces.h"
#include "controls/qtext.h"
#include "core/texts.h"

bool CAddBadgeDlg::s_ascending = false;

CAddBadgeDlg::CAddBadgeDlg(const PageContext& context, QWidget* owner, ISheet* sheet)
    : QDialog(owner, Qt::Window | Qt::FramelessWindowHint), m_context(context), m_sheet(sheet) {
    setObjectName("addBadgeDlg");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    Badges::ApplyDialogLook(*this);
    BuildControls();
    LoadTexts();
    m_table->InitList();
    m_table->SetRowHeight(40);
    m_table->FitHeightToRows(8);
    FillReaders();
    m_byReader->setChecked(true);
    OnSelectBy();
    ShowCount(0, true);
}

void CAddBadgeDlg::BuildControls() {
    m_listen = new QPushButton(this);
    m_listen->setObjectName("listen");
    m_listen->setCheckable(true);
    m_table = new CListCtrlAddBadges(m_context, this);
    m_table->setAccessibleName(ResText(Badges::IDS_CANDIDATES));
    m_count = new QLabel(this);
    m_count->setObjectName("rowCount");
    m_addAll = new QPushButton(this);
    m_addAll->setObjectName("addAll");
    m_close = new QPushButton(this);
    m_close->setObjectName("close");
    m_close->setDefault(true);  // Enter ends the dialog
    m_addManual = new QPushButton(this);
    m_addManual->setObjectName("addManual");
    m_import = new QPushButton(this);
    m_import->setObjectName("import");
    m_selectBy = new QLabel(this);
    m_byReader = new QRadioButton(this);
    m_byReader->setObjectName("byReader");
    m_byType = new QRadioButton(this);
    m_byType->setObjectName("byType");
    m_readers = new CColoredCombo(this);
    m_readers->setObjectName("readers");
    m_readers->SetBkColor(0xFFFFFF);
    m_readers->SetTextColor(0x000000);
    // The list's label: a screen reader names a combo box by its label, not by the given name.
    m_readersLabel = new QLabel(this);
    m_readersLabel->setBuddy(m_readers);
    m_active = new QCheckBox(this);
    m_active->setObjectName("active");
    m_passive = new QCheckBox(this);
    m_passive->setObjectName("passive");

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_listen, 0, 0);
    grid->addWidget(m_selectBy, 0, 1);
    grid->addWidget(m_byReader, 0, 2);
    auto* readers = new QHBoxLayout;
    readers->addWidget(m_readersLabel);
    readers->addWidget(m_readers, 1);
    grid->addLayout(readers, 0, 3);
    grid->addWidget(m_byType, 1, 2);
    auto* types = new QHBoxLayout;
    types->addWidget(m_active);
    types->addWidget(m_passive);
    types->addStretch();
    grid->addLayout(types, 1, 3);
    grid->addWidget(m_table, 2, 0, 1, 4);
    grid->addWidget(m_count, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {m_addManual, m_import, m_addAll, m_close}) buttons->addWidget(button);
    grid->addLayout(buttons, 3, 1, 1, 3);
    grid->setColumnStretch(3, 1);
    setMinimumWidth(640);

    connect(m_listen, &QPushButton::clicked, this, &CAddBadgeDlg::OnListen);
    connect(m_addAll, &QPushButton::clicked, this, &CAddBadgeDlg::OnAddAll);
    connect(m_close, &QPushButton::clicked, this, &CAddBadgeDlg::OnClose);
    connect(m_addManual, &QPushButton::clicked, this, &CAddBadgeDlg::OnAddManual);
    connect(m_import, &QPushButton::clicked, this, &CAddBadgeDlg::OnImport);
    connect(m_byReader, &QRadioButton::toggled, this, &CAddBadgeDlg::OnSelectBy);
    connect(m_table, &CListCtrlEx::cellButtonClicked, this, [this](int row, int column) {
        if (column == CListCtrlAddBadges::kAdd) OnAddOne(row);
    });
    m_table->horizontalHeader()->setSectionsClickable(true);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &CAddBadgeDlg::OnHeaderClicked);
}

void CAddBadgeDlg::LoadTexts() {
    m_listen->setText(ResText(Badges::IDS_START_LISTENING));
    m_addAll->setText(ResText(Badges::IDS_ADD_ALL));
    m_close->setText(ResText(Badges::IDS_ENROLMENT_CLOSE));
    m_addManual->setText(ResText(Badges::IDS_ADD_MANUAL));
    m_import->setText(ResText(Badges::IDS_IMPORT));
    m_import->setToolTip(ResText(Badges::IDS_IMPORT_TIP));
    m_selectBy->setText(ResText(Badges::IDS_SELECT_BY));
    m_byReader->setText(ResText(Badges::IDS_SELECT_READER));
    m_byType->setText(ResText(Badges::IDS_SELECT_BADGE_TYPE));
    m_readers->setAccessibleName(ResText(Badges::IDS_SELECT_READER));
    m_readersLabel->setText(ResText(Badges::IDS_READER_CHOICE));
    // A screen reader reaches the list's edit part on its own: it shows the reader chosen.
    m_readers->Edit()->setAccessibleName(ResText(Badges::IDS_READER_CHOICE));
    m_active->setText(ResText(Badges::IDS_SELECT_ACTIVE));
    m_passive->setText(ResText(Badges::IDS_SELECT_PASSIVE));
}

void CAddBadgeDlg::FillReaders() {
    m_readers->clear();
    for (const auto& [name, data] : Badges::Enrolment::ReaderChoices(m_context.store))
        m_readers->addItem(ToQ(name), QVariant::fromValue<qlonglong>(data));
    m_readers->setCurrentIndex(0);
}

void CAddBadgeDlg::OnSelectBy() {
    const bool byReader = m_byReader->isChecked();
    m_readers->setEnabled(byReader);
    m_active->setEnabled(!byReader);
    m_passive->setEnabled(!byReader);
}

void CAddBadgeDlg::OnListen() {
    if (!m_listening) {
        if (const Forms::Refusal refusal = Badges::Enrolment::CheckListen(m_context.store)) {
            m_listen->setChecked(false);
            return Controls::ShowRefusal(m_context.prompter, refusal);
        }
    }
    m_listening = !m_listening;
    m_listen->setChecked(m_listening);
    m_listen->setText(ResText(m_listening ? Badges::IDS_STOP_LISTENING : Badges::IDS_START_LISTENING_AGAIN));
    m_listen->setFocus();
    update();
}

int CAddBadgeDlg::OnBadgeHeard(RavikNG::BadgeEvent event) {
    if (m_closing) return 0;
    Badges::Enrolment::Filter filter;
    filter.byReader = m_byReader->isChecked();
    if (m_readers->currentIndex() >= 0) filter.reader = m_readers->currentData().toLongLong();
    filter.active = m_active->isChecked();
    filter.passive = m_passive->isChecked();
    const Badges::Enrolment::Heard heard =
        Badges::Enrolment::OnBadgeHeard(m_context.store, event, m_listening, filter);
    if (heard.candidate) AddCandidateRow(heard.candidate->rfid, heard.candidate->name);
    return heard.result;
}

bool CAddBadgeDlg::HasCandidate(const RavikNG::BadgeEvent& event) const {
    return m_table->HasRfid(Badges::Enrolment::BadgeIdDigits(event.badgeId));
}

bool CAddBadgeDlg::AddCandidateRow(const std::string& rfid, const std::string& name) {
    if (m_table->AddRow({rfid, name, {}}) < 0) return false;
    ShowCount(m_table->GetItemCount(), true);
    return true;
}

void CAddBadgeDlg::DeleteRow(int row) {
    ShowCount(m_table->GetItemCount() - 1, false);
    m_table->DeleteItem(row);
    m_table->RedrawRow(-1);
}

void CAddBadgeDlg::ShowCount(int rows, bool afterInsert) {
    m_count->setText(ToQ(Badges::Enrolment::RowCountText(rows, afterInsert)));
}

void CAddBadgeDlg::OnAddOne(int row) {
    if (m_closing || row < 0 || row >= m_table->GetItemCount()) return;
    uint32_t created = 0;
    const Forms::Refusal refusal =
        Badges::Enrolment::AddCandidate(m_context.store, m_table->RowValues(row), created);
    Controls::ShowRefusal(m_context.prompter, refusal);
    // A row the store could not take stays for another try.
    if (refusal.kind == Forms::Kind::StoreBusy) return;
    DeleteRow(row);
}

void CAddBadgeDlg::OnAddAll() {
    if (m_closing) return;
    m_table->setUpdatesEnabled(false);
    // Every row exactly once, first to last; the rows taken or refused leave the table, a row
    // the store could not take stays for another try.
    std::vector<Badges::Enrolment::Candidate> rows;
    for (int row = 0; row < m_table->GetItemCount(); ++row) rows.push_back(m_table->RowValues(row));
    std::vector<int> kept;
    for (size_t row = 0; row < rows.size(); ++row) {
        uint32_t created = 0;
        const Forms::Refusal refusal = Badges::Enrolment::AddCandidate(m_context.store, rows[row], created);
        Controls::ShowRefusal(m_context.prompter, refusal);
        if (refusal.kind == Forms::Kind::StoreBusy) kept.push_back(static_cast<int>(row));
    }
    if (kept.empty()) {
        if (m_table->GetItemCount() > 0) ShowCount(0, false);
        m_table->DeleteAllItems();
    } else {
        for (int row = static_cast<int>(rows.size()) - 1; row >= 0; --row)
            if (std::find(kept.begin(), kept.end(), row) == kept.end()) DeleteRow(row);
    }
    if (m_sheet) m_sheet->SaveDatabase();
    m_table->setUpdatesEnabled(true);
    update();
}

void CAddBadgeDlg::OnAddManual() {
    if (m_closing || m_manual) return;
    CAddManualBadgeDlg manual(m_context, this);
    m_manual = &manual;
    const bool accepted = manual.exec() == QDialog::Accepted;
    m_manual = nullptr;
    // Closed meanwhile: OnClose left the deletion to this frame, which holds the manual entry.
    if (m_closing) return deleteLater();
    if (accepted) AddCandidateRow(manual.m_rfid, manual.m_name);
}

void CAddBadgeDlg::OnHeaderClicked(int column) {
    if (column != CListCtrlAddBadges::kRfid) return;
    s_ascending = !s_ascending;
    m_table->SortByRfid(s_ascending);
}

void CAddBadgeDlg::OnClose() {
    if (m_closing) return;
    m_closing = true;
    if (m_importer) m_importer->Cancel();
    emit refreshBadges();
    hide();
    // The style keeps the pixmaps it drew for this dialog and its children (header sections,
    // buttons, the progress bar) under keys made of their palettes, which are this dialog's
    // own: no later window draws them again, and each dialog opened would add its set to the
    // application's cache until the cache is full. They go with the dialog; the other windows'
    // pixmaps are drawn again when next needed.
    QPixmapCache::clear();
    // An import leaves the heap with free room between the blocks still in use, its worker's
    // share in an arena of its own: the pages of that room go back to the system, so that the
    // program's size does not creep up with every list imported and deleted.
    ::malloc_trim(0);
    if (m_manual) return m_manual->reject();  // OnAddManual deletes the dialog once it returns
    deleteLater();
}

void CAddBadgeDlg::closeEvent(QCloseEvent* event) {
    // Closed from outside (the user logged out): as Close.
    OnClose();
    event->accept();
}

void CAddBadgeDlg::reject() {
    // Escape does nothing.
}

void CAddBadgeDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return event->accept();
    QDialog::keyPressEvent(event);
}

void CAddBadgeDlg::mousePressEvent(QMouseEvent* event) {
    // The dialog has no caption: it is dragged by its body.
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}
