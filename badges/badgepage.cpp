#include "badges/badgepage.h"

#include "badges/addbadgedlg.h"
#include "badges/badgelist.h"
#include "badges/badgepropdlg.h"
#include "badges/badgestext.h"
#include "controls/qtext.h"
#include "core/cache.h"

using namespace Badges;

namespace {

const Lists::PageTexts kBadgeTexts = {
    .columnCount = 4,
    .recordHeaders = {IDS_NAME_HEADING, IDS_RFID_HEADING, IDS_EXPIRY_HEADING, IDS_LAST_SEEN_HEADING},
    .widthDivisor = 4,
    .widthAdjust = {-10, -30, 40, 0},
    .groupHeader = IDS_GROUP_NAME_HEADING,
    .findFields = {IDS_FIND_BY_NAME, IDS_FIND_BY_RFID},
    .failFind = {IDS_NAME_NOT_FOUND, IDS_RFID_NOT_FOUND},
    .countLoaded = IDS_BADGE_COUNT_LOADED,
    .countSorted = IDS_BADGE_COUNT_SORTED,
    .countDeleted = IDS_BADGE_COUNT_DELETED,
    .countChanged = IDS_BADGE_COUNT_CHANGED,
    .buttonTips = {IDS_NEW_GROUP, IDS_DELETE_GROUP, IDS_ADD_BADGES, IDS_DELETE_BADGES},
    .addRecordsIcon = kAddRecordsIcon,
    .deleteRecordsIcon = kDeleteRecordsIcon,
    .parametersItem = "Badge Parameters",
    .groupListName = IDS_BADGE_GROUPS,
    .recordListName = IDS_BADGE_LIST,
};

}  // namespace

CBadgePage::CBadgePage(const PageContext& context, QWidget* parent)
    : CGroupedListPage(context, BadgeList::Kind(), kBadgeTexts, parent),
      m_clock([] { return std::time(nullptr); }) {
    setObjectName(QStringLiteral("badgesPage"));
    m_lastSeenTimer.setSingleShot(true);
    connect(&m_lastSeenTimer, &QTimer::timeout, this, [this] {
        OnTick();
        m_lastSeenTimer.start(kTickMs);
    });
}

CBadgePage::~CBadgePage() = default;

bool CBadgePage::OnInitDialog() {
    if (!CGroupedListPage::OnInitDialog()) return false;
    m_countChanged = false;
    m_lastSeenTimer.start(kTickMs);
    return true;
}

QString CBadgePage::CellText(uint32_t record, int column) const {
    return ToQShown(BadgeList::CellText(m_context.store, record, column));
}

int CBadgePage::OnTick() {
    if (!RecordList()) return 0;
    const std::time_t now = m_clock();
    int redrawn = 0;
    const auto& entries = Form().Entries().Items();
    for (size_t row = 0; row < entries.size(); ++row)
        if (BadgeList::HeardRecently(m_context.store, entries[row].record, now)) {
            RowsChanged(static_cast<int>(row), static_cast<int>(row));
            ++redrawn;
        }
    if (std::exchange(m_countChanged, false)) ShowCount(m_texts.countChanged);
    return redrawn;
}

void CBadgePage::AddHeardBadge(const RavikNG::BadgeEvent& event) {
    const bool enrolling = m_enrolment && m_enrolment->isVisible();
    // A badge that is a candidate row already stays the operator's to name: it is not enrolled
    // automatically. A badge enrolled automatically is known, so it becomes no candidate.
    const BadgeList::Enrolled enrolled = enrolling && m_enrolment->HasCandidate(event)
                                             ? BadgeList::Enrolled{}
                                             : BadgeList::OnHeard(m_context.store, event);
    if (enrolling && !enrolled.created) m_enrolment->OnBadgeHeard(event);
    if (enrolled.record == 0 || CurrentGroup() != Form().AllGroup() || !RecordList()) return;
    // A badge another page created since the report was made is listed once.
    if (!enrolled.created && Form().Entries().Find(enrolled.record) >= 0) return;
    const int row = Form().Entries().Add(enrolled.record);
    if (!Groups().empty()) Form().Entries().SetFlag(row, Groups().front().flag);
    EntriesChanged();
    m_countChanged = true;
}

void CBadgePage::ClearBadges() {
    ClearLists();
}

void CBadgePage::OnAddRecords() {
    if (m_enrolment) return;
    m_enrolment = new CAddBadgeDlg(m_context, this, GetSheet());
    connect(m_enrolment, &CAddBadgeDlg::refreshBadges, this, &CBadgePage::OnRefreshBadges,
            Qt::QueuedConnection);
    m_enrolment->show();
}

void CBadgePage::OnRefreshBadges() {
    update();
    LoadRecords();
    m_enrolment = nullptr;
}

void CBadgePage::OnRecordParameters() {
    if (m_contextRow < 0) return;
    const uint32_t badge = Form().Entries().GetRecord(m_contextRow);
    if (badge == 0 || !m_context.store.Exists(badge)) return;
    CBadgePropDlg dialog(m_context, badge, this);
    if (dialog.exec() != QDialog::Accepted) return;
    Form().Entries().ForgetKeys(m_contextRow);
    SortRecords(false);
    RecordList()->RedrawItem(-1);
}
