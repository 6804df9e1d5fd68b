// The rule tables' shared part: presses on the cells, the editors behind them and the end of an
// edit, the grey cells, and the rule text message dialog.
#include <QPainter>

#include "controls/checkcombobox.h"
#include "controls/lsedit.h"
#include "controls/pagecontext.h"
#include "controls/prompter.h"
#include "controls/qtext.h"
#include "controls/selectinputs.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/records.h"
#include "core/texts.h"
#include "rules/rulemessagedlg.h"
#include "rules/rulemessageform.h"
#include "rules/rulestext.h"
#include "rules/ruletablebase.h"

using namespace Rules;

namespace {

const QColor kGreyBrush(128, 128, 128);  // the stock grey brush

}  // namespace

void CRuleTableBase::OnCellClick(int row, int column, int x, int y, const CCellRect& cell) {
    if (column < kNameColumn || column > kDeviceColumn) return;
    if (!IsAdminUser() || !MarkerPressEdits(row, x, y, cell)) return;
    if (column == kNameColumn) {
        ArmLabelEdit(true);
        EditLabel(row);
        return;
    }
    if (column == kDeviceColumn) {
        EditDevices(row);
        return;
    }
    const int event = RowValues(row).Event();
    const std::vector<int> codes = column == kEventColumn ? EventChoices() : DataChoices(m_kind, event);
    if (codes.empty()) {
        Controls::ShowRefusal(m_prompter, Forms::RefusalOf(IDS_NO_ITEMS, -1, Forms::Shown::Plain));
        return;
    }
    QStringList names;
    for (int code : codes)
        names << ToQ(column == kEventColumn ? EventName(m_kind, code) : EventDataName(m_kind, event, code));
    ShowInPlaceList(row, column, names, &codes);
}

void CRuleTableBase::EditDevices(int row) {
    const int event = RowValues(row).Event();
    if (event == kEventInput) {
        OpenInputs(row);
        return;
    }
    const int data = RowValues(row).Data();
    const std::vector<DeviceChoice> choices = DeviceChoices(m_store, m_kind, m_master, event, data);
    if (choices.empty()) {
        Controls::ShowRefusal(m_prompter, Forms::RefusalOf(IDS_NO_ITEMS, -1, Forms::Shown::Plain));
        return;
    }
    QStringList names;
    std::vector<uint32_t> ids;
    std::vector<int> exclusive;
    for (const DeviceChoice& choice : choices) {
        if (choice.id == kAnyDevice) exclusive.push_back(names.size());
        names << ToQ(choice.name);
        ids.push_back(choice.id);
    }
    CCheckComboBox* list = ShowInPlaceCheckList(row, kDeviceColumn, names, ids, exclusive);
    if (!list) return;
    // The entries start checked by their record ids: names may repeat or hold a ",".
    const std::vector<uint32_t> chosen = RowValues(row).devices;
    for (int i = 0; i < list->count(); ++i) list->SetCheck(i, false);
    for (int i = 0; i < list->count(); ++i)
        if (std::find(chosen.begin(), chosen.end(), ids[i]) != chosen.end()) list->SetCheck(i, true);
}

void CRuleTableBase::OpenInputs(int row) {
    CSelectInputs dialog(m_store, RowValues(row).inputs, this);
    dialog.SetMasterId(m_master);
    if (dialog.exec() != QDialog::Accepted) return;
    RuleRow values = RowValues(row);
    values.inputs = dialog.GetValueText();
    values.deviceText = dialog.GetDisplayText();
    SetRowValues(row, values);
    emit rowEdited(row);
}

bool CRuleTableBase::OnBeginLabelEdit(int row) {
    if (!IsAdminUser()) {
        m_editColumn = -1;
        return false;
    }
    m_editColumn = kNameColumn;
    const CCellRect cell = GetCellRect(row, kNameColumn);
    CLSEdit& editor = GetLabelEditor();
    editor.SetPinnedRect(cell.left, cell.top, cell.Width(), cell.Height());
    editor.setText(GetItemText(row, kNameColumn));
    return true;
}

void CRuleTableBase::OnEndLabelEdit(const CCellEditEnd& edit) {
    const bool labelEdit = edit.editor == &GetLabelEditor() && m_editColumn != -1;
    const int row = edit.row;
    if (IsAdminUser() && edit.text && row >= 0 && row < rowCount()) {
        QString value = *edit.text;
        if (edit.column == kEventColumn || edit.column == kDataColumn) {
            // A list closed without a pick changes nothing: the cell may hold a stored value
            // that the list does not offer (an imported one).
            if (edit.itemData >= 0 && edit.column == kEventColumn)
                OnEventChosen(row, edit.itemData);
            else if (edit.itemData >= 0)
                OnDataChosen(row, edit.itemData);
        } else if (labelEdit && edit.column == kNameColumn) {
            OnNameEdited(row, value);
        } else if (edit.column == kDeviceColumn) {
            // The chosen record ids are the value; the list's text is only shown.
            RuleRow values = RowValues(row);
            values.devices = edit.ids;
            values.inputs.clear();
            FromQ(value, values.deviceText);
            SetRowValues(row, values);
            ApplyCellRules(row);
        } else {
            SetItemText(row, edit.column, value);
        }
        if (!labelEdit || edit.column != kNameColumn) emit rowEdited(row);
    }
    if (m_editColumn != -1) m_editColumn = -1;
    viewport()->update();
}

void CRuleTableBase::OnNameEdited(int row, const QString& name) {
    std::string text;
    if (!FromQ(name, text)) return;  // the editor refuses such characters as they are typed
    if (IsNameUsed(row, name) &&
        !Controls::Confirm(m_prompter, FormatResourceString(IDS_DUPLICATE_RULE, {text})))
        return;
    RuleRow values = RowValues(row);
    values.name = text;
    SetRowValues(row, values);
    const uint32_t record = GetItemData(row);
    emit listLabelEdited(record);
    if (m_store.SetString(record, Ravik2::Key::Name, text))
        ShowStoredName(row);
    else
        Ravik2::Trace("%s::OnEndLabelEdit -- the name of rule %u could not be written\n", ClassName(),
                      record);
    emit reloadActions();
}

void CRuleTableBase::OnEventChosen(int row, int event) {
    RuleRow values = RowValues(row);
    // The event the row has already: nothing changes.
    if (!values.event.empty() && values.Event() == event) return;
    values.event = std::to_string(event);
    values.data.clear();
    if (const uint32_t record = GetItemData(row)) {
        m_store.SetString(record, Ravik2::Key::DisplayMsg, "");
        // Only an Input rule has a hold time; the message dialog shows it only for one.
        if (event != kEventInput) m_store.SetULong(record, Ravik2::Key::TimeRequired, 0);
    }
    const std::vector<int> data = DataChoices(m_kind, event);
    if (data.size() == 1) values.data = std::to_string(data.front());
    values.devices.clear();
    values.inputs.clear();
    values.deviceText.clear();
    SetRowValues(row, values);
    UpdateRowButtons(row);
    ApplyCellRules(row);
}

void CRuleTableBase::OnDataChosen(int row, int data) {
    RuleRow values = RowValues(row);
    // The data value the row has already: nothing changes.
    if (!values.data.empty() && values.Data() == data) return;
    values.data = std::to_string(data);
    // An Input rule's inputs do not depend on the data value.
    if (values.Event() != kEventInput) {
        values.devices =
            AllowedDevices(m_store, m_kind, m_master, values.Event(), values.Data(), values.devices);
        values.deviceText = DeviceNames(m_store, values.devices);
    }
    SetRowValues(row, values);
    UpdateRowButtons(row);
    ApplyCellRules(row);
}

void CRuleTableBase::DrawCell(int row, int column, const CCellRect& cell, bool, QPainter& painter) {
    const RuleRow& values = RowValues(row);
    const int event = values.Event();
    const int data = values.Data();
    const bool grey = (column == kDataColumn && !DataCellApplies(event)) ||
                      (column == kDeviceColumn && !DeviceCellApplies(event, data)) ||
                      (column == kTimeFrameColumn && !TimeFrameCellApplies(event, data));
    if (grey) {
        painter.fillRect(cell.ToQRect(), kGreyBrush);
        return;
    }
    if (column <= kDeviceColumn) painter.drawPixmap(cell.right - 10, cell.top, m_markerImage);
}

void CRuleTableBase::OnCellDoubleClick(int row, int column) {
    // Any other cell opens its editor, as a press on its marker does (the row is focused now).
    if (column != kNameColumn) {
        const CCellRect cell = GetCellRect(row, column);
        return OnCellClick(row, column, cell.right - 1, cell.top + 1, cell);
    }
    const uint32_t record = GetItemData(row);
    // Only "Admin" changes a rule, its message included.
    if (column != kNameColumn || record == 0 || !IsAdminUser()) return;
    CLPRuleTextMessageDlg dialog(m_context, this);
    m_store.GetStdString(record, Ravik2::Key::DisplayMsg, dialog.m_message);
    m_store.GetULong(record, Ravik2::Key::TimeRequired, dialog.m_time);
    dialog.m_showTime = RowValues(row).Event() == kEventInput;
    if (dialog.exec() != QDialog::Accepted) return;
    if (!WriteRuleMessage(m_store, record, dialog.m_message, dialog.m_showTime, dialog.m_time))
        Ravik2::Trace("%s::OnCellDoubleClick -- the message of rule %u could not be written\n", ClassName(),
                      record);
}
