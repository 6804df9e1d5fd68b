#include "badges/pagerpage.h"

#include "badges/addpagerdlg.h"
#include "badges/badgestext.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/records.h"
#include "core/storeread.h"

using namespace Badges;

namespace {

uint32_t AllPagers(CCache& store) {
    return store.GetAllPagersGroup();
}

const Lists::PageTexts kPagerTexts = {
    .columnCount = 2,
    .recordHeaders = {IDS_NAME_HEADING, IDS_PAGER_ID_HEADING, 0, 0},
    .widthDivisor = 2,
    .widthAdjust = {50, -50, 0, 0},
    .groupHeader = IDS_GROUP_NAME_HEADING,
    .findFields = {IDS_FIND_BY_NAME, IDS_PAGER_ID_HEADING},
    .failFind = {IDS_NAME_NOT_FOUND, IDS_RFID_NOT_FOUND},
    .countLoaded = IDS_PAGER_COUNT,
    .countSorted = IDS_PAGER_COUNT,
    .countDeleted = IDS_PAGER_COUNT,
    .countChanged = IDS_PAGER_COUNT,
    .buttonTips = {IDS_NEW_GROUP, IDS_DELETE_GROUP, IDS_ADD_PAGER, IDS_DELETE_PAGERS},
    .addRecordsIcon = kAddRecordsIcon,
    .deleteRecordsIcon = kDeleteRecordsIcon,
    .parametersItem = "Badge Parameters",
    .groupListName = IDS_PAGER_GROUPS,
    .recordListName = IDS_PAGER_LIST,
};

}  // namespace

CPagerPage::CPagerPage(const PageContext& context, QWidget* parent)
    : CGroupedListPage(
          context,
          Lists::ListKind{Ravik2::RecordType::Pager, &AllPagers, {Ravik2::Key::Name, Ravik2::Key::Neuron}},
          kPagerTexts, parent) {
    setObjectName(QStringLiteral("pagersPage"));
}

QString CPagerPage::CellText(uint32_t record, int column) const {
    if (column == 0) return ToQShown(Ravik2::Text(m_context.store, record, Ravik2::Key::Name));
    if (column != 1) return {};
    const std::string neuron = Ravik2::Text(m_context.store, record, Ravik2::Key::Neuron);
    return ToQ(neuron.size() >= 6 ? neuron : std::string(6 - neuron.size(), '0') + neuron);
}

bool CPagerPage::RunDialog(uint32_t pager) {
    CAddPagerDlg dialog(m_context, this);
    CPagerForm form(m_context.store, CurrentGroup());
    if (pager != 0) dialog.SetRow(form.Load(pager));
    if (dialog.exec() != QDialog::Accepted) return false;
    Forms::Refusal refusal;
    uint32_t saved = 0;
    if (!form.Save(pager, dialog.GetRow(), {}, refusal, saved))
        Controls::ShowRefusal(m_context.prompter, refusal);
    return true;
}

void CPagerPage::OnAddRecords() {
    window()->update();
    if (RunDialog(0)) LoadRecords();
}

void CPagerPage::OnRecordParameters() {
    if (m_contextRow < 0) return;
    const uint32_t pager = Form().Entries().GetRecord(m_contextRow);
    if (pager == 0 || !m_context.store.Exists(pager)) return;
    if (!RunDialog(pager)) return;
    Form().Entries().ForgetKeys(m_contextRow);
    SortRecords(false);
    RecordList()->RedrawItem(-1);
}
