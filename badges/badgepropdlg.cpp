#include "badges/badgepropdlg.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>

#include "badges/badgeforms.h"
#include "badges/badgestext.h"
#include "badges/dialoglook.h"
#include "controls/maskedit.h"
#include "controls/qtext.h"

namespace {

// The Extend menu: text id and days.
constexpr std::pair<int, int> kExtendItems[] = {{Badges::IDS_EXTEND_DAY, 1},
                                                {Badges::IDS_EXTEND_2_DAYS, 2},
                                                {Badges::IDS_EXTEND_WEEK, 7},
                                                {Badges::IDS_EXTEND_MONTH, 31},
                                                {Badges::IDS_EXTEND_YEAR, 365}};
// How much shorter the dialog is while the expiration date is off.
constexpr int kShorter = 80;

}  // namespace

CBadgePropDlg::CBadgePropDlg(const PageContext& context, uint32_t badge, QWidget* parent, Clock clock)
    : CDialogBase(parent), m_context(context), m_badge(badge), m_clock(std::move(clock)) {
    if (!m_clock) m_clock = [] { return QDateTime::currentDateTime(); };
    setObjectName("badgePropDlg");
    Badges::ApplyDialogLook(*this);
    m_nameLabel = new QLabel(this);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName("name");
    m_nameEdit->setValidator(new CCp1252Validator(m_nameEdit));
    m_nameLabel->setBuddy(m_nameEdit);
    m_rfidLabel = new QLabel(this);
    m_rfidEdit = new CMaskEditCtrl(this);
    m_rfidEdit->setObjectName("rfid");
    m_rfidLabel->setBuddy(m_rfidEdit);
    m_expiryLabel = new QLabel(this);
    m_picker = new QDateTimeEdit(this);
    m_picker->setObjectName("expiry");
    m_expiryLabel->setBuddy(m_picker);
    m_expiryBox = new QCheckBox(this);
    m_expiryBox->setObjectName("enableExpiry");
    m_extend = new QPushButton(this);
    m_extend->setObjectName("extend");
    m_menu = new QMenu(m_extend);
    for (const auto& [textId, days] : kExtendItems) {
        const int n = days;
        connect(m_menu->addAction(ResText(textId)), &QAction::triggered, this, [this, n] { Extend(n); });
    }
    m_extend->setMenu(m_menu);
    MakeOkCancel();
    connect(m_expiryBox, &QCheckBox::toggled, this, &CBadgePropDlg::OnExpiryToggled);

    m_grid = new QGridLayout(this);
    m_grid->addWidget(m_nameLabel, 0, 0);
    m_grid->addWidget(m_nameEdit, 0, 1, 1, 2);
    m_grid->addWidget(m_rfidLabel, 1, 0);
    m_grid->addWidget(m_rfidEdit, 1, 1, 1, 2);
    m_grid->addWidget(m_expiryBox, 2, 0, 1, 3);
    m_grid->addWidget(m_expiryLabel, 3, 0);
    m_grid->addWidget(m_picker, 3, 1);
    m_grid->addWidget(m_extend, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    m_grid->addLayout(buttons, 4, 0, 1, 3);
    m_nameEdit->setMinimumWidth(240);
    setTabOrder(m_nameEdit, m_rfidEdit);
    setTabOrder(m_rfidEdit, m_expiryBox);
    setTabOrder(m_expiryBox, m_picker);
    setTabOrder(m_picker, m_extend);
    setTabOrder(m_extend, m_ok);
    setTabOrder(m_ok, m_cancel);
}

void CBadgePropDlg::OnInitDialog() {
    setWindowTitle(ResText(Badges::IDS_PROPERTIES_CAPTION));
    m_nameLabel->setText(ResText(Badges::IDS_PROPERTIES_NAME));
    m_rfidLabel->setText(ResText(Badges::IDS_PROPERTIES_RFID));
    m_expiryLabel->setText(ResText(Badges::IDS_PROPERTIES_EXPIRY));
    m_expiryBox->setText(ResText(Badges::IDS_PROPERTIES_ENABLE_EXPIRY));
    m_ok->setText(ResText(Badges::IDS_BADGE_PROPERTIES_OK));
    m_cancel->setText(ResText(Badges::IDS_BADGE_PROPERTIES_CANCEL));
    // The menu's own name: the button opens the "Extend" pop-up.
    m_extend->setText(QStringLiteral("Extend"));
    m_rfidEdit->SetMask("HHHHHHHHHHHH", true);  // typing fills the template's slots

    const Badges::BadgeProperties::Row row = Badges::CBadgePropertiesForm(m_context.store).Load(m_badge);
    m_storedName = row.name;
    m_nameEdit->setText(ToQ(row.name));
    if (!row.rfid.empty()) m_rfidEdit->SetMaskedText(ToQ(row.rfid));
    const QLocale locale;
    m_picker->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat) + " " +
                               locale.timeFormat(QLocale::ShortFormat));
    const QDateTime now = m_clock();
    const QDateTime tenYears(now.date().addYears(10), QTime(0, 0));
    const auto range =
        Badges::BadgeProperties::PickerRange(now.toSecsSinceEpoch(), tenYears.toSecsSinceEpoch(), row.expiry);
    m_picker->setDateTimeRange(QDateTime::fromSecsSinceEpoch(range.first),
                               QDateTime::fromSecsSinceEpoch(range.last));
    const bool expires = row.expiry != Badges::BadgeProperties::kNoExpiry;
    m_picker->setDateTime(expires ? QDateTime::fromSecsSinceEpoch(row.expiry) : now);
    m_expiryBox->blockSignals(true);
    m_expiryBox->setChecked(expires);
    m_expiryBox->blockSignals(false);
    ShowExpiry(true);
    adjustSize();
    m_fullHeight = height();
    ShowExpiry(expires);
    m_nameEdit->setFocus();
}

// The picker's row takes the 80 pixels the dialog loses while the expiration date is off.
void CBadgePropDlg::ShowExpiry(bool on) {
    m_picker->setVisible(on);
    m_extend->setVisible(on);
    m_expiryLabel->setVisible(on);
    m_grid->setRowMinimumHeight(3, on ? kShorter - m_grid->verticalSpacing() : 0);
    if (m_fullHeight > 0) setFixedSize(width(), on ? m_fullHeight : m_fullHeight - kShorter);
}

void CBadgePropDlg::OnExpiryToggled(bool on) {
    if (on) m_picker->setDateTime(m_clock());
    ShowExpiry(on);
}

void CBadgePropDlg::Extend(int days) {
    const QDateTime start = m_clock();
    const QDateTime end = start.addDays(days);
    m_picker->setDateTimeRange(start, end);
    m_picker->setDateTime(end);
}

void CBadgePropDlg::accept() {
    Badges::BadgeProperties::Row row;
    StoredOrEdited(m_nameEdit->text(), m_storedName, row.name, m_nameEdit->maxLength());
    FromQ(m_rfidEdit->GetMaskedText(), row.rfid);
    row.expiry = m_expiryBox->isChecked() ? static_cast<uint32_t>(m_picker->dateTime().toSecsSinceEpoch())
                                          : Badges::BadgeProperties::kNoExpiry;
    Forms::Refusal refusal;
    const Forms::Ask ask = [this](const std::string& question) {
        return Controls::Confirm(m_context.prompter, question);
    };
    if (!Badges::CBadgePropertiesForm(m_context.store).Save(m_badge, row, ask, refusal)) {
        Controls::ShowRefusal(m_context.prompter, refusal);
        if (refusal.column == Badges::BadgeProperties::kRfid) m_rfidEdit->SetFocusIfEditable();
        if (refusal.column == Badges::BadgeProperties::kExpiry) m_picker->setFocus();
        return;
    }
    QDialog::accept();
}
