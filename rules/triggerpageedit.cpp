// The rules page: new and deleted rows, the linking of actions to rules, and the save.
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>

#include "controls/pagecontext.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/records.h"
#include "core/texts.h"
#include "rules/listctrlespas.h"
#include "rules/listctrloutputs.h"
#include "rules/listctrltriggers.h"
#include "rules/rulestext.h"
#include "rules/triggerpage.h"

using namespace Rules;

using Controls::BoxButtons;
using Controls::BoxIcon;
using Kind = CTriggerForm::Kind;

bool CTriggerPage::Ask(int textId) {
    return Controls::Confirm(m_prompter, GetResourceString(textId));
}

// ---- New and deleted rows

void CTriggerPage::ScrollIntoView(CListCtrlEx& table, int row) {
    // Whole: a row half below the table's bottom is not in view. The scroll range must know
    // the new row first.
    table.doItemsLayout();
    table.scrollTo(table.model()->index(row, 0), QAbstractItemView::EnsureVisible);
}

void CTriggerPage::OnAddRule() {
    if (m_masters->currentIndex() < 0) {
        Controls::ShowErrorText(m_prompter, GetResourceString(IDS_SELECT_MASTER_ACTION));
        return;
    }
    const Kind kind = m_form.KindOf(m_currentMaster);
    if (kind != Kind::None) AddRule(kind == Kind::Espa);
}

void CTriggerPage::AddRule(bool espa) {
    CRuleTableBase& table = espa ? static_cast<CRuleTableBase&>(*m_espas) : *m_rules;
    const int row = table.InsertItem(table.GetItemCount(), {});
    if (row < 0) return;
    table.CreateRowControls(row);
    table.SetMaster(m_currentMaster);
    const uint32_t id = m_form.CreateRule(m_currentMaster, espa ? Kind::Espa : Kind::RfReader);
    table.SetItemData(row, id);
    ScrollIntoView(table, row);
    const std::string name =
        m_form.NameNewRecord(m_currentMaster, id, "Rule[%s]",
                             espa ? Ravik2::RecordType::EspaTrigger : Ravik2::RecordType::Trigger);
    table.LoadRow(row);
    Rules::RuleRow values = table.RowValues(row);
    values.name = name;
    table.SetRowValues(row, values);
    table.RedrawRow(-1);
    RefreshCounts();
}

void CTriggerPage::OnAddAction() {
    if (m_masters->currentIndex() < 0) {
        Controls::ShowErrorText(m_prompter, GetResourceString(IDS_SELECT_MASTER_ADD));
        return;
    }
    const int row = m_actions->InsertItem(m_actions->GetItemCount(), {});
    if (row < 0) return;
    m_actions->CreateRowControls(row);
    const uint32_t id = m_form.CreateAction(m_currentMaster);
    m_actions->SetItemData(row, id);
    m_actions->LoadRow(row);
    const std::string name =
        m_form.NameNewRecord(m_currentMaster, id, "Action[%s]", Ravik2::RecordType::Output);
    ActionRow values = m_actions->RowValues(row);
    values.name = name;
    m_actions->SetRowValues(row, values);
    ScrollIntoView(*m_actions, row);
    m_actions->RedrawRow(-1);
    RefreshCounts();
}

void CTriggerPage::DeleteSelected(CListCtrlEx& table) {
    m_loading = true;
    CDWordArray deleted;
    for (;;) {
        const QModelIndexList selected = table.selectionModel()->selectedRows();
        if (selected.isEmpty()) break;
        int row = selected.first().row();
        for (const QModelIndex& index : selected) row = std::min(row, index.row());
        const uint32_t id = table.GetItemData(row);
        table.DeleteItem(row);
        if (id != 0) m_store.DeleteObject(id);
        if (id != 0) deleted.push_back(id);
        CCache::RemoveId(m_selectedRules, id);
    }
    if (&table != m_actions && !deleted.empty()) ForgetDeletedRules(deleted);
    m_loading = false;
    table.RedrawRow(-1, 0, true);
    RefreshCounts();
}

void CTriggerPage::ForgetDeletedRules(const CDWordArray& rules) {
    // The action rows hold their devices until they are saved: the deleted rules leave the
    // rows, which then differ from their records and are checked and stored as the page is left
    // (an action left with no rule is refused there); actions without a row leave them at once.
    CDWordArray shown;
    for (int row = 0; row < m_actions->GetItemCount(); ++row) shown.push_back(m_actions->GetItemData(row));
    m_form.RemoveRulesFromActions(rules, shown);
    for (int row = 0; row < m_actions->GetItemCount(); ++row) {
        ActionRow values = m_actions->RowValues(row);
        const size_t before = values.devices.size();
        for (uint32_t rule : rules) CCache::RemoveId(values.devices, rule);
        if (values.devices.size() == before) continue;
        m_actions->SetRowValues(row, values);
        m_actions->RedrawRow(row);
    }
}

void CTriggerPage::OnDeleteRules() {
    const Kind kind = m_form.KindOf(m_currentMaster);
    if (kind == Kind::RfReader) DeleteSelected(*m_rules);
    if (kind == Kind::Espa) DeleteSelected(*m_espas);
}

void CTriggerPage::OnDeleteActions() {
    DeleteSelected(*m_actions);
}

void CTriggerPage::OnListKeyDown(CListCtrlEx& table, int key) {
    if (key != Qt::Key_Delete || !Controls::IsAdmin(m_store)) return;
    if (&table == m_actions)
        OnDeleteActions();
    else
        OnDeleteRules();
}

// ---- Linking actions to rules

void CTriggerPage::OnRuleListClick() {
    if (m_loading) return;
    for (int row = 0; row < m_actions->GetItemCount(); ++row)
        m_form.ApplyActionCheck(m_selectedRules, m_actions->GetItemData(row), m_actions->GetCheck(row));
    const QModelIndexList selected = m_rules->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    m_selectedRules.clear();
    for (int row = 0; row < m_actions->GetItemCount(); ++row) m_actions->SetCheck(row, false);
    for (const QModelIndex& index : selected)
        if (const uint32_t id = m_rules->GetItemData(index.row())) m_selectedRules.push_back(id);
    for (uint32_t action : m_form.ActionsOfAll(m_selectedRules, static_cast<size_t>(selected.size())))
        m_actions->SetCheck(m_actions->FindItemByData(action), true);
    m_actions->RedrawRow(-1);
}

bool CTriggerPage::OnRowFlagsChanging(CListCtrlEx& grid, int, uint32_t bits, bool set) {
    if (&grid != m_actions || !(bits & CListCtrlEx::kChecked) || !set) return true;
    if (!m_rules->selectionModel()->selectedRows().isEmpty()) return true;
    Controls::ShowErrorText(m_prompter, GetResourceString(IDS_NO_RULE_SELECTED));
    return false;
}

void CTriggerPage::OnListLabelEdited(uint32_t) {
    // The action rows belong to an RF reader master; an ESPA master's page keeps the rows of
    // the master shown before hidden, and they are not this master's to save.
    if (m_form.KindOf(m_currentMaster) != Kind::RfReader) return;
    CDWordArray groups = m_form.DeviceGroups(m_currentMaster);
    m_storedActionRows = -1;
    for (int row = 0; row < m_actions->GetItemCount(); ++row) {
        if (!m_actions->IsRowChanged(row)) continue;
        if (m_actions->SaveRow(row, groups)) {
            m_actions->SetRowFlags(row, CListCtrlEx::kMarked, false);
            continue;
        }
        m_actions->SetRowFlags(row, CListCtrlEx::kMarked, true);
        m_actions->RedrawRow(row);
        m_storedActionRows = row;
        return;
    }
}

void CTriggerPage::OnReloadActions() {
    if (m_form.KindOf(m_currentMaster) != Kind::RfReader) return;
    // Rows the last save did not store keep their edits; only their device names are read again.
    const int stored = m_storedActionRows;
    m_storedActionRows = -1;
    m_actions->setUpdatesEnabled(false);
    for (int row = 0; row < m_actions->GetItemCount(); ++row) {
        if (stored < 0 || row < stored)
            m_actions->LoadRow(row);
        else
            m_actions->ShowRow(row);
    }
    m_actions->setUpdatesEnabled(true);
}

// ---- Saving

template <class Table>
void CTriggerPage::KeepEditedRow(Table& table, int row) {
    const uint32_t record = table.GetItemData(row);
    if (record == 0 || !table.IsRowChanged(row)) return;
    m_editedRecords.insert(record);
    CDWordArray groups = m_form.DeviceGroups(m_currentMaster);
    if (!table.WriteRow(row, groups)) {
        Ravik2::Trace("CTriggerPage -- the edit of row %d (record %u) could not be written\n", row, record);
        return;
    }
    // A device group the row no longer names goes, as after a save of the page.
    m_form.DeleteUnusedGroups(groups);
}

void CTriggerPage::KeepEditedRule(CRuleTableBase& table, int row) {
    KeepEditedRow(table, row);
}

void CTriggerPage::KeepEditedAction(int row) {
    KeepEditedRow(*m_actions, row);
}

template <class Table, class Save>
bool CTriggerPage::SaveRows(Table& table, Save save, bool everyRow) {
    for (int row = 0; row < table.GetItemCount(); ++row) {
        // Rows nobody changed stay as stored: an imported row the checks refuse does not hold
        // the operator who only looked at it. A row edited in the grid is already in the
        // store, and is checked all the same.
        const uint32_t record = table.GetItemData(row);
        if (!everyRow && !table.IsRowChanged(row) && m_editedRecords.count(record) == 0) continue;
        if (save(row)) {
            m_editedRecords.erase(record);
            table.SetRowFlags(row, CListCtrlEx::kMarked, false);
            continue;
        }
        table.SetRowFlags(row, CListCtrlEx::kMarked, true);
        table.RedrawRow(row, 0, true);
        return false;
    }
    return true;
}

bool CTriggerPage::SaveMasterRules(int ask) {
    if (m_currentMaster == 0 || !m_form.Exists(m_currentMaster)) return true;
    bool saved = false;
    switch (m_form.KindOf(m_currentMaster)) {
        case Kind::RfReader:
            saved = SaveRfMasterRules(ask);
            break;
        case Kind::Espa:
            saved = SaveEspaMasterRules(ask);
            break;
        case Kind::None:
            break;
    }
    if (!saved && !m_refusedThisTurn) {
        m_refusedThisTurn = true;
        QTimer::singleShot(0, this, [this] { m_refusedThisTurn = false; });
    }
    return saved;
}

bool CTriggerPage::SaveRfMasterRules(int ask) {
    if (ask && m_rules->GetItemCount() == 0 && !Ask(IDS_NO_RULES_PROCEED)) return false;
    for (int row = 0; row < m_actions->GetItemCount(); ++row)
        m_form.ApplyActionCheck(m_selectedRules, m_actions->GetItemData(row), m_actions->GetCheck(row));
    CDWordArray groups = m_form.DeviceGroups(m_currentMaster);
    const bool everyRow = ask != 0;  // Download LP builds the image from every row
    if (!SaveRows(
            *m_rules, [&](int row) { return m_rules->SaveRow(row, groups, ask) != 0; }, everyRow))
        return false;
    if (!SaveRows(
            *m_actions, [&](int row) { return m_actions->SaveRow(row, groups); }, everyRow))
        return false;
    return FinishSave(groups);
}

bool CTriggerPage::SaveEspaMasterRules(int ask) {
    if (ask && m_espas->GetItemCount() == 0 && !Ask(IDS_NO_RULES_PROCEED)) return false;
    CDWordArray groups = m_form.DeviceGroups(m_currentMaster);
    if (!SaveRows(
            *m_espas, [&](int row) { return m_espas->SaveRow(row, groups, ask) != 0; }, ask != 0))
        return false;
    return FinishSave(groups);
}

bool CTriggerPage::FinishSave(const CDWordArray& groupsLeft) {
    // The groups no stored row uses any more go, unless a row of another master still names them.
    m_form.DeleteUnusedGroups(groupsLeft);
    m_form.SetLastMaster(m_currentMaster);
    if (!m_form.TooManyGroups(m_currentMaster)) return true;
    Controls::ShowErrorText(m_prompter, GetResourceString(IDS_SAVE_FAILED));
    return false;
}
