#include "rules/listctrltriggers.h"

#include <QMenu>

#include "comm/readermanager.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/records.h"
#include "rules/rulestext.h"

using namespace Rules;

namespace {}  // namespace

CListCtrlTriggers::CListCtrlTriggers(const PageContext& context, QWidget* parent)
    : CRuleTableBase(Rules::TableKind::Rf, context, parent) {
    setObjectName("ruleTable");
    setAccessibleName(ResText(IDS_RULE_TABLE));
    m_editColumn = -1;
    m_maxRows = kMaxRules;
}

void CListCtrlTriggers::InitList() {
    CRuleTableBase::InitList();
    m_nextChildId = kFirstChildId;
}

std::vector<int> CListCtrlTriggers::ColumnWidths(int clientWidth) const {
    const int w = clientWidth / 6;
    return {w, w, w + 30, w + 70, w - 40, w - 60};
}

QString CListCtrlTriggers::GetCellToolTipText(int row, int column) {
    if (column != Rules::kNameColumn) return CRuleTableBase::GetCellToolTipText(row, column);
    const uint32_t record = GetItemData(row);
    std::string message;
    if (record == 0 || !m_store.Exists(record) ||
        !m_store.GetStdString(record, Ravik2::Key::DisplayMsg, message))
        return {};
    return ResText(IDS_RULE_MESSAGE) + (message.empty() ? ResText(IDS_EMPTY_MESSAGE) : ToQ(message));
}

void CListCtrlTriggers::OnInPlaceListInitialChoice(int row, int column) {
    if (column == Rules::kEventColumn) UpdateRowButtons(row);
}

void CListCtrlTriggers::ShowContextMenu(QWidget* window, int screenX, int screenY) {
    if (window != this) return;
    QMenu menu(this);
    menu.setObjectName("rulesMenu");
    menu.addAction(ResText(IDS_TEST_OUTPUTS), this, &CListCtrlTriggers::OnTestOutputs);
    menu.addAction(ResText(IDS_RESET_OUTPUTS), this, &CListCtrlTriggers::OnResetOutputs);
    menu.exec(QPoint(screenX, screenY));
}

void CListCtrlTriggers::TestOutputs(bool test) {
    std::vector<uint32_t> rules;
    for (int row = 0; row < rowCount(); ++row) {
        const uint32_t record = GetItemData(row);
        if (!IsRowSelected(row) || record == 0) continue;
        emit listLabelEdited(record);
        rules.push_back(record);
    }
    for (const Rules::OutputCommand& command : Rules::PlanOutputs(m_store, rules, test)) {
        // The request carries the milliseconds unsigned; the int keeps all 32 bits.
        if (!m_manager.ActivateOutput(command.device, command.port, command.state,
                                      static_cast<int>(command.duration), 0))
            Ravik2::Trace("CListCtrlTriggers::TestOutputs -- no output command for device %u\n",
                          command.device);
    }
}
