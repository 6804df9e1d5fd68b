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
    : CListCtrlEx(parent),
      m_context(context),
      m_form(context.store, 0),
      m_store(context.store),
      m_manager(context.manager),
      m_prompter(context.prompter) {
    SetPrompter(&m_prompter);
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

void CListCtrlOutputs::LoadRow(int row) {
    const uint32_t id = GetItemData(row);
    if (id == 0) return;
    UpdateRowButtons(row);
    bool hasDevices = false;
    const ActionRow stored = m_form.Load(id, hasDevices);
    SetCellValue(row, kName, stored.name);
    SetCellValue(row, kAction, stored.action == OutputAction::kNone ? "-1" : std::to_string(stored.action));
    SetCellValue(row, kDuration, stored.duration);
    if (hasDevices) SetCellValue(row, kDevices, IdListText(stored.devices));
    SetCellValue(row, kPort, stored.port == OutputPort::kNone ? "" : std::to_string(stored.port));
}

void CListCtrlOutputs::RefreshDeviceNames(int row) {
    SetCellValue(row, kDevices, GetCellValue(row, kDevices));
    SetCellValue(row, kPort, GetCellValue(row, kPort));
}

bool CListCtrlOutputs::SaveRow(int row, CDWordArray& groups) {
    COutputForm::Refusal refusal;
    const auto ask = [this](const std::string& question) { return Controls::Confirm(m_prompter, question); };
    if (m_form.Save(GetItemData(row), GetRow(row), groups, ask, refusal)) return true;
    if (refusal.textId != 0) Controls::Refuse(m_prompter, refusal.text);
    return false;
}

bool CListCtrlOutputs::IsRowChanged(int row) const {
    const uint32_t id = GetItemData(row);
    if (id == 0) return false;
    bool hasDevices = false;
    const ActionRow stored = m_form.Load(id, hasDevices);
    const ActionRow shown = GetRow(row);
    // Ids of deleted records (a deleted rule) are not shown: the row stores the list it shows.
    CDWordArray listed;
    m_store.GetIdList(id, Ravik2::Key::Devices, listed);
    for (uint32_t device : listed)
        if (device != kByLocationId && !m_store.Exists(device)) return true;
    return shown.name != stored.name || shown.port != stored.port || shown.action != stored.action ||
           shown.duration != stored.duration || shown.devices != stored.devices;
}

// ---- Cell model

CDWordArray CListCtrlOutputs::PortDevices(int row) const {
    return m_pendingDevices.empty() ? ParseIdList(GetCellValue(row, kDevices)) : m_pendingDevices;
}

void CListCtrlOutputs::SetCellValue(int row, int column, const std::string& value) {
    if (row < 0 || row >= GetItemCount()) return;
    switch (column) {
        case kName:
        case kDuration:
        case kTimeFrame:
            SetItemText(row, column, value == "-1" ? QString() : ToQ(value));
            return;
        default:
            break;
    }
    if (value.empty()) {
        SetItemText(row, column, {});
        SetSubItemData(row, column, {});
        return;
    }
    if (column == kDevices) {
        const CDWordArray ids = ParseIdList(value);
        SetItemText(row, column, ToQ(m_form.DeviceNames(ids)));
        SetSubItemData(row, column, QString::fromStdString(IdListText(ids)));
    } else if (column == kPort) {
        const int code = Ravik2::AtoI32(value.c_str());
        SetSubItemDataInt(row, column, code);
        SetItemText(row, column, ToQ(m_form.PortCellText(code, PortDevices(row))));
    } else if (column == kAction) {
        const int code = Ravik2::AtoI32(value.c_str());
        const bool known = code == OutputAction::kActivate || code == OutputAction::kDeactivate;
        SetItemText(row, column, ToQ(COutputForm::ActionText(known ? code : OutputAction::kNone)));
        SetSubItemData(row, column, known ? QString::number(code) : QString());
    }
}

std::string CListCtrlOutputs::GetCellValue(int row, int column) const {
    if (row < 0 || row >= GetItemCount()) return {};
    QString hidden;
    std::string text;
    switch (column) {
        case kDevices:
            GetSubItemData(row, column, hidden);
            return hidden.toStdString();
        case kPort:
            GetSubItemData(row, column, hidden);
            if (!hidden.isEmpty()) return hidden.toStdString();
            break;
        case kAction:
            GetSubItemData(row, column, hidden);
            return hidden.isEmpty() ? "-1" : hidden.toStdString();
        default:
            break;
    }
    FromQ(GetItemText(row, column), text);
    return text;
}

ActionRow CListCtrlOutputs::GetRow(int row) const {
    ActionRow values;
    values.name = GetCellValue(row, kName);
    const std::string port = GetCellValue(row, kPort);
    if (!port.empty()) values.port = Ravik2::AtoI32(port.c_str());
    values.action = Ravik2::AtoI32(GetCellValue(row, kAction).c_str());
    values.duration = GetCellValue(row, kDuration);
    values.devices = ParseIdList(GetCellValue(row, kDevices));
    return values;
}

std::string CListCtrlOutputs::GetPortName(int row, int n) const {
    return m_form.PortName(PortDevices(row), n);
}

bool CListCtrlOutputs::PortFitsDevices(int row, const CDWordArray& devices) const {
    return m_form.PortFitsDevices(GetRow(row).port, devices);
}

// ---- Editing

void CListCtrlOutputs::OnCellClick(int row, int column, int x, int y, const CCellRect& cell) {
    if (column < kName || column > kDuration || !IsAdminUser()) return;
    if (!MarkerPressEdits(row, x, y, cell)) return;
    if (column == kName || column == kDuration) {
        if (IsHistoryOrFeedback(GetRow(row).port)) {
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
    const ActionRow values = GetRow(row);
    if (column == kDevices) {
        const std::vector<DeviceChoice> choices = m_form.DeviceChoices(values.port);
        if (choices.empty()) {
            m_prompter.MessageBox(GetResourceString(IDS_NO_ITEMS), {}, BoxButtons::Ok, BoxIcon::None);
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
        m_prompter.MessageBox(GetResourceString(IDS_NO_ITEMS), {}, BoxButtons::Ok, BoxIcon::None);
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
    GetLabelEditor().setText(ToQ(GetCellValue(row, column)));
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
            Controls::Refuse(m_prompter, GetResourceString(IDS_INVALID_DURATION));
            return;
        }
        SetCellValue(row, kDuration, text);
        return;
    }
    if (column != kName) return;
    if (IsNameUsed(row, typed) &&
        !Controls::Confirm(m_prompter, FormatResourceString(IDS_DUPLICATE_ACTION, {text})))
        return;
    SetCellValue(row, kName, text);
    const uint32_t id = GetItemData(row);
    emit listLabelEdited(id);
    m_store.SetString(id, Ravik2::Key::Name, text);
    emit reloadActions();
}

void CListCtrlOutputs::ApplyChoice(const CCellEditEnd& edit) {
    const int row = edit.row;
    if (row < 0 || row >= GetItemCount()) return;
    if (edit.column == kPort || edit.column == kAction) {
        std::string value;
        if (edit.itemData >= 0)
            value = std::to_string(edit.itemData);
        else if (edit.text)
            FromQ(*edit.text, value);
        SetCellValue(row, edit.column, value);
        if (edit.column != kPort) return;
        const int code = value.empty() ? OutputPort::kNone : Ravik2::AtoI32(value.c_str());
        if (IsHistoryOrFeedback(code)) {
            for (int column : {kDevices, kAction, kDuration}) SetCellValue(row, column, "");
        } else if (code == OutputPort::kShowDevices) {
            SetCellValue(row, kPort, "");
        }
        return;
    }
    if (edit.column != kDevices) {
        std::string text;
        if (edit.text && FromQ(*edit.text, text)) SetCellValue(row, edit.column, text);
        return;
    }
    const CDWordArray ids(edit.ids.begin(), edit.ids.end());
    if (!(ids.size() == 1 && ids[0] == kByLocationId)) {
        if (!PortFitsDevices(row, ids)) {
            SetCellValue(row, kPort, "");
        } else {
            m_pendingDevices = ids;
            SetCellValue(row, kPort, GetCellValue(row, kPort));
            m_pendingDevices.clear();
        }
    }
    SetCellValue(row, kDevices, IdListText(ids));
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
        int refusal = 0;
        if (!m_form.OutputCommands(GetRow(row), activate, commands, refusal)) {
            Controls::Refuse(m_prompter, GetResourceString(refusal));
            return;
        }
        for (const OutputCommand& command : commands)
            m_manager.ActivateOutput(command.device, command.port, command.state,
                                     static_cast<int>(command.duration), 0);
    }
}
