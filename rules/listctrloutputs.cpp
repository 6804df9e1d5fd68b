#include "rules/listctrloutputs.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "comm/readermanager.h"
#include "controls/checkcombobox.h"
#include "controls/container.h"
#include "controls/listexiconbutton.h"
#include "controls/lsedit.h"
#include "controls/pagecontext.h"
#include "controls/prompter.h"
#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "controls/resources.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/records.h"
#include "core/texts.h"
#include "rules/rulestext.h"
#include "rules/timemanagementpage.h"

using namespace Rules;

using Controls::BoxButtons;
using Controls::BoxIcon;

namespace {

constexpr unsigned kTimeFrameIcon = 10161;
constexpr COLORREF kBlue = MakeColorRef(0, 0, 255);
constexpr COLORREF kButtonFace = MakeColorRef(223, 236, 244);
constexpr COLORREF kButtonEdge = MakeColorRef(49, 106, 255);

bool IsHistoryOrFeedback(int port) {
    return port == OutputPort::kHistory || port == OutputPort::kFeedback;
}

}  // namespace

CListCtrlOutputs::CListCtrlOutputs(const PageContext& context, QWidget* parent)
    : CTypedRowGrid(context.prompter, parent),
      m_context(context),
      m_form(context.store, 0),
      m_store(context.store),
      m_manager(context.manager),
      m_prompter(context.prompter) {
    setObjectName(QStringLiteral("actionTable"));
    m_maxRows = kMaxActions;
    m_checkBoxColumn = true;
    m_editColumn = -1;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &CListCtrlEx::endLabelEdit, this, &CListCtrlOutputs::OnEndLabelEdit);
}

void CListCtrlOutputs::SetLoginUser(const std::string& name) {
    CListCtrlEx::SetLoginUser(name);
    for (int row = 0; row < GetItemCount(); ++row) UpdateRowButtons(row);
}

void CListCtrlOutputs::InitList() {
    CListCtrlEx::InitList();
    for (int column = 0; column < kColumnCount; ++column)
        InsertColumn(column, ResText(IDS_ACTION_HEADINGS[column]));
    // Name and duration are Windows-1252 text: a character it cannot hold is refused as typed.
    GetLabelEditor().setValidator(new CCp1252Validator(&GetLabelEditor()));
    m_nextChildId = kFirstChildId;
    ResizeColumns();
}

void CListCtrlOutputs::ResizeColumns() {
    const int w = viewport()->width() / 6;
    const int widths[kColumnCount] = {w - 10, w + 155, w - 50, w - 30, w - 20, w - 40};
    for (int column = 0; column < std::min(columnCount(), int{kColumnCount}); ++column)
        setColumnWidth(column, std::max(widths[column], 20));
}

// ---- Rows

void CListCtrlOutputs::CreateRowControls(int row) {
    auto* button = new CListEXIconButton(this);
    button->setObjectName(QStringLiteral("timeFrameButton"));
    button->SetIcon(QImage(ResourcePath("icon", kTimeFrameIcon)));
    button->m_transparent = true;
    button->SetTextColor(kBlue);
    button->SetSecondFaceColor(kBlue);
    button->SetFaceColors(kButtonFace, kButtonEdge, kButtonEdge);
    button->SetCheckedTextColor(
        ToColorRef(QApplication::palette().color(QPalette::Disabled, QPalette::Text)));
    button->SetTooltipText(IDS_ACTION_TIME_FRAME);
    button->setAccessibleName(ResText(IDS_ACTION_TIME_FRAME));
    button->setEnabled(IsAdminUser());
    SetCellWidget(row, kTimeFrame, button);
}

void CListCtrlOutputs::UpdateRowButtons(int row) {
    if (QWidget* button = GetCellWidget(row, kTimeFrame)) button->setEnabled(IsAdminUser());
    RedrawRow(row);
}

ActionRow CListCtrlOutputs::NewRow(const QString& text) const {
    ActionRow values;
    FromQ(text, values.name);
    return values;
}

void CListCtrlOutputs::LoadRow(int row) {
    const uint32_t id = GetItemData(row);
    if (id == 0 || !HasRow(row)) return;
    UpdateRowButtons(row);
    bool hasDevices = false;
    ActionRow stored = m_form.Load(id, hasDevices);
    // An action without devices leaves the row's devices as they are.
    if (!hasDevices) stored.devices = RowValues(row).devices;
    SetRowValues(row, stored);
}

bool CListCtrlOutputs::SaveRow(int row, CDWordArray& groups) {
    Forms::Refusal refusal;
    const auto ask = [this](const std::string& question) { return Controls::Confirm(m_prompter, question); };
    if (m_form.Save(GetItemData(row), RowValues(row), ask, refusal, groups)) return true;
    Controls::ShowRefusal(m_prompter, refusal);
    return false;
}

bool CListCtrlOutputs::WriteRow(int row, CDWordArray& groups) {
    return HasRow(row) && m_form.Write(GetItemData(row), RowValues(row), groups);
}

bool CListCtrlOutputs::IsRowChanged(int row) const {
    const uint32_t id = GetItemData(row);
    if (id == 0) return false;
    bool hasDevices = false;
    const ActionRow stored = m_form.Load(id, hasDevices);
    const ActionRow& shown = RowValues(row);
    // Ids of deleted records (a deleted rule) are not shown: the row stores the list it shows.
    CDWordArray listed;
    m_store.GetIdList(id, Ravik2::Key::Devices, listed);
    for (uint32_t device : listed)
        if (device != kByLocationId && !m_store.Exists(device)) return true;
    return shown.name != stored.name || shown.port != stored.port || shown.action != stored.action ||
           shown.duration != stored.duration || shown.devices != stored.devices;
}

// ---- Values and their cells

void CListCtrlOutputs::ShowRow(int row) {
    if (!HasRow(row)) return;
    const ActionRow& values = RowValues(row);
    SetItemText(row, kName, ToQ(values.name));
    SetItemText(row, kDevices, values.devices.empty() ? QString() : ToQ(m_form.DeviceNames(values.devices)));
    SetItemText(
        row, kPort,
        values.port == OutputPort::kNone ? QString() : ToQ(m_form.PortCellText(values.port, values.devices)));
    SetItemText(
        row, kAction,
        values.action == OutputAction::kNone ? QString() : ToQ(COutputForm::ActionText(values.action)));
    SetItemText(row, kDuration, ToQ(values.duration));
}

// ---- Editing

void CListCtrlOutputs::OnCellClick(int row, int column, int x, int y, const CCellRect& cell) {
    if (column < kName || column > kDuration || !IsAdminUser()) return;
    if (!MarkerPressEdits(row, x, y, cell)) return;
    if (column == kName || column == kDuration) {
        if (IsHistoryOrFeedback(RowValues(row).port)) {
            ArmLabelEdit(false);
            return;
        }
        m_clickedColumn = column;
        ArmLabelEdit(true);
        EditLabel(row);
        m_clickedColumn = -1;
        return;
    }
    OpenChooser(row, column);
}

void CListCtrlOutputs::OpenChooser(int row, int column) {
    const ActionRow values = RowValues(row);
    if (column == kDevices) {
        const std::vector<DeviceChoice> choices = m_form.DeviceChoices(values.port);
        if (choices.empty()) {
            Controls::ShowRefusal(m_prompter, Forms::RefusalOf(IDS_NO_ITEMS, -1, Forms::Shown::Plain));
            return;
        }
        QStringList names;
        std::vector<uint32_t> ids;
        std::vector<int> exclusive;
        for (const DeviceChoice& choice : choices) {
            if (choice.id == kByLocationId) exclusive.push_back(static_cast<int>(ids.size()));
            names << ToQ(choice.name);
            ids.push_back(choice.id);
        }
        CCheckComboBox* list = ShowInPlaceCheckList(row, column, names, ids, exclusive);
        if (!list) return;
        // The checks follow the ids the cell holds, not its names.
        for (int i = 0; i < list->count(); ++i) list->SetCheck(i, false);
        for (size_t i = 0; i < ids.size(); ++i)
            if (std::find(values.devices.begin(), values.devices.end(), ids[i]) != values.devices.end())
                list->SetCheck(static_cast<int>(i), true);
        return;
    }
    const std::vector<int> codes =
        column == kPort ? m_form.PortChoices(values.devices) : COutputForm::ActionChoices(values.port);
    if (codes.empty()) {
        Controls::ShowRefusal(m_prompter, Forms::RefusalOf(IDS_NO_ITEMS, -1, Forms::Shown::Plain));
        return;
    }
    QStringList texts;
    for (int code : codes) {
        if (column == kPort)
            texts << ToQ(m_form.PortChoiceText(code, values.devices));
        else
            texts << ToQ(
                COutputForm::ActionText(code == OutputAction::kActivate ? code : OutputAction::kDeactivate));
    }
    ShowInPlaceList(row, column, texts, &codes);
}

bool CListCtrlOutputs::OnBeginLabelEdit(int row) {
    const int column = m_clickedColumn;
    if (!IsAdminUser() || (column != kName && column != kDuration)) {
        m_editColumn = -1;
        return false;
    }
    m_editColumn = column;
    const CCellRect cell = GetCellRect(row, column);
    const int inset = column == kName ? 16 : 0;
    GetLabelEditor().SetPinnedRect(cell.left + inset, cell.top - 1, cell.Width() - inset, cell.Height() + 1);
    GetLabelEditor().setText(ToQ(column == kName ? RowValues(row).name : RowValues(row).duration));
    return true;
}

void CListCtrlOutputs::OnEndLabelEdit(const CCellEditEnd& edit) {
    if (edit.editor != &GetLabelEditor()) {
        ApplyChoice(edit);
        return;
    }
    // The edit ends here whatever it brought: the next report is a chooser's.
    const int column = m_editColumn;
    m_editColumn = -1;
    if (edit.text && edit.row >= 0 && edit.row < GetItemCount()) EndNameEdit(edit.row, column, *edit.text);
}

void CListCtrlOutputs::EndNameEdit(int row, int column, const QString& typed) {
    std::string text;
    if (!FromQ(typed, text)) return;  // the editor takes no such character
    if (column == kDuration) {
        if (!COutputForm::IsValidDuration(text)) {
            Controls::ShowErrorText(m_prompter, GetResourceString(IDS_INVALID_DURATION));
            return;
        }
        ActionRow values = RowValues(row);
        values.duration = text;
        SetRowValues(row, values);
        emit rowEdited(row);
        return;
    }
    if (column != kName) return;
    if (IsNameUsed(row, typed) &&
        !Controls::Confirm(m_prompter, FormatResourceString(IDS_DUPLICATE_ACTION, {text})))
        return;
    ActionRow values = RowValues(row);
    values.name = text;
    SetRowValues(row, values);
    const uint32_t id = GetItemData(row);
    emit listLabelEdited(id);
    m_store.SetString(id, Ravik2::Key::Name, text);
    emit reloadActions();
}

void CListCtrlOutputs::ApplyChoice(const CCellEditEnd& edit) {
    const int row = edit.row;
    if (row < 0 || row >= GetItemCount()) return;
    ActionRow values = RowValues(row);
    if (edit.column == kPort || edit.column == kAction) {
        // The chosen entry's code; a list closed on no entry reports its (empty) text.
        std::string value;
        if (edit.itemData >= 0)
            value = std::to_string(edit.itemData);
        else if (edit.text)
            FromQ(*edit.text, value);
        const int none = edit.column == kPort ? OutputPort::kNone : OutputAction::kNone;
        const int code = value.empty() ? none : Ravik2::AtoI32(value.c_str());
        if (edit.column == kAction) {
            // Only the two actions exist; any other code is no action.
            const bool known = code == OutputAction::kActivate || code == OutputAction::kDeactivate;
            values.action = known ? code : OutputAction::kNone;
        } else if (IsHistoryOrFeedback(code)) {
            values.port = code;
            values.devices.clear();
            values.action = OutputAction::kNone;
            values.duration.clear();
        } else {
            values.port = code == OutputPort::kShowDevices ? OutputPort::kNone : code;
        }
        SetRowValues(row, values);
        emit rowEdited(row);
        return;
    }
    if (edit.column == kName || edit.column == kDuration) {
        std::string text;
        if (!edit.text || !FromQ(*edit.text, text)) return;
        (edit.column == kName ? values.name : values.duration) = text;
        SetRowValues(row, values);
        emit rowEdited(row);
        return;
    }
    if (edit.column != kDevices) return;
    const CDWordArray ids(edit.ids.begin(), edit.ids.end());
    // A port that some chosen device lacks goes; By Location alone keeps the port.
    if (!(ids.size() == 1 && ids[0] == kByLocationId) && !m_form.PortFitsDevices(values.port, ids))
        values.port = OutputPort::kNone;
    values.devices = ids;
    SetRowValues(row, values);
    emit rowEdited(row);
}

// ---- Drawing, buttons, menu

void CListCtrlOutputs::DrawCell(int row, int column, const CCellRect& cell, bool selected,
                                QPainter& painter) {
    if (column <= kDuration) {
        painter.drawPixmap(cell.right - 10, cell.top, m_markerImage);
        return;
    }
    auto* button = qobject_cast<CIconButton*>(GetCellWidget(row, kTimeFrame));
    const COLORREF face = selected ? kButtonEdge : kButtonFace;
    if (button && button->FaceColor() != face) button->SetFaceColors(face, kHollowColor, kHollowColor);
}

bool CListCtrlOutputs::ChooseTimeFrames(uint32_t record, CDWordArray& chosen) {
    CTimeManagementPage page(m_context);
    page.SetRecordId(record);
    page.SetMasterId(GetMaster());
    CContainer container(ResText(IDS_ACTION_TIME_MANAGEMENT), this, 0, &page);
    if (container.exec() != QDialog::Accepted) return false;
    const std::optional<std::vector<uint32_t>> selection = page.GetSelection();
    if (!selection) return false;
    chosen.assign(selection->begin(), selection->end());
    return true;
}

int CListCtrlOutputs::OnCellButton(int row, int column) {
    if (column != kTimeFrame || !IsAdminUser()) return 1;
    const uint32_t id = GetItemData(row);
    if (id == 0) return 1;
    CDWordArray chosen;
    const bool ok = ChooseTimeFrames(id, chosen);
    viewport()->update();
    if (ok) m_store.SetIdList(id, Ravik2::Key::TimeZone, chosen);
    return 1;
}

void CListCtrlOutputs::ShowContextMenu(QWidget* window, int screenX, int screenY) {
    if (window != this) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("actionMenu"));
    menu.addAction(QStringLiteral("Activate outputs"), this, &CListCtrlOutputs::OnActivateOutputs);
    menu.addAction(QStringLiteral("Reset outputs"), this, &CListCtrlOutputs::OnResetOutputs);
    menu.exec(QPoint(screenX, screenY));
}

void CListCtrlOutputs::SendOutputCommand(bool activate) {
    for (int row = 0; row < GetItemCount(); ++row) {
        if (!IsRowSelected(row) || GetItemData(row) == 0) continue;
        std::vector<OutputCommand> commands;
        Forms::Refusal refusal;
        if (!m_form.OutputCommands(RowValues(row), activate, commands, refusal)) {
            Controls::ShowRefusal(m_prompter, refusal);
            return;
        }
        for (const OutputCommand& command : commands)
            m_manager.ActivateOutput(command.device, command.port, command.state,
                                     static_cast<int>(command.duration), 0);
    }
}
