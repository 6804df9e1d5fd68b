// The rule tables' shared part: set-up, rows and their store records, row buttons and choosers.
#include "rules/ruletablebase.h"

#include <QPalette>

#include "controls/container.h"
#include "controls/gridsupport.h"
#include "controls/listexiconbutton.h"
#include "controls/lsedit.h"
#include "controls/prompter.h"
#include "controls/propertypage.h"
#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/records.h"
#include "rules/rulestext.h"
#include "rules/ruletablesart.h"
#include "rules/timemanagementpage.h"

using namespace Rules;

namespace {

constexpr int kBadgesIcon = 10131;
constexpr int kTimeFrameIcon = 10161;
constexpr int kRowIconSize = 24;

}  // namespace

CRuleTableBase::CRuleTableBase(TableKind kind, const PageContext& context, QWidget* parent)
    : CTypedRowGrid(context.prompter, parent),
      m_context(context),
      m_store(context.store),
      m_manager(context.manager),
      m_prompter(context.prompter),
      m_kind(kind) {
    RegisterRuleTablesArt();
    connect(this, &CListCtrlEx::endLabelEdit, this, &CRuleTableBase::OnEndLabelEdit);
}

CRuleTableBase::~CRuleTableBase() = default;

const char* CRuleTableBase::ClassName() const {
    return m_kind == TableKind::Espa ? "CListCtrlEspas" : "CListCtrlTriggers";
}

void CRuleTableBase::InitList() {
    CListCtrlEx::InitList();
    for (int column = 0; column < 6; ++column) InsertColumn(column, ResText(IDS_RULE_HEADINGS[column]));
    SetEmptyText(ResText(IDS_EMPTY_RULE_TABLE));
    // Names are Windows-1252 text: a character it cannot hold is refused as it is typed.
    GetLabelEditor().setValidator(new CCp1252Validator(&GetLabelEditor()));
    ResizeColumns();
}

void CRuleTableBase::ResizeColumns() {
    const std::vector<int> widths = ColumnWidths(viewport()->width());
    for (int column = 0; column < columnCount() && column < static_cast<int>(widths.size()); ++column)
        setColumnWidth(column, widths[column]);
}

bool CRuleTableBase::HasCellToolTip(int column) {
    return column == kNameColumn || column == kDeviceColumn || column == kTimeFrameColumn;
}

// ---- Rows ----

RuleRow CRuleTableBase::NewRow(const QString& text) const {
    RuleRow values;
    FromQ(text, values.name);
    return values;
}

void CRuleTableBase::ShowRow(int row) {
    if (!HasRow(row)) return;
    const RuleRow& values = RowValues(row);
    // A stored code the vocabulary has no name for (an imported one) shows as it is stored.
    const auto codeText = [](const std::string& name, const std::string& stored) {
        return ToQ(name.empty() ? stored : name);
    };
    SetItemText(row, kNameColumn, ToQ(values.name));
    SetItemText(row, kEventColumn,
                values.event.empty() ? QString() : codeText(EventName(m_kind, values.Event()), values.event));
    SetItemText(row, kDataColumn,
                values.data.empty()
                    ? QString()
                    : codeText(EventDataName(m_kind, values.Event(), values.Data()), values.data));
    SetItemText(row, kDeviceColumn, ToQ(values.deviceText));
}

void CRuleTableBase::ApplyCellRules(int row) {
    if (!HasRow(row)) return;
    Rules::ApplyCellRules(MutableRow(row));
    ShowRow(row);
}

void CRuleTableBase::LoadRow(int row) {
    const uint32_t record = GetItemData(row);
    if (record == 0) return;
    RuleRow values;
    if (!LoadRuleRow(m_store, record, values)) {
        Ravik2::Trace("%s::LoadRow -- rule %u could not be read\n", ClassName(), record);
        return;
    }
    SetRowValues(row, values);
    UpdateRowButtons(row);
}

int CRuleTableBase::SaveRow(int row, CDWordArray& unusedGroups, int ask) {
    if (row < 0 || row >= rowCount()) return 0;
    Forms::Ask question;
    if (ask != 0) question = [this](const std::string& text) { return Controls::Confirm(m_prompter, text); };
    Forms::Refusal refusal;
    CRuleForm form(m_store, m_kind, m_master);
    const bool stored = form.Save(GetItemData(row), RowValues(row), question, refusal, unusedGroups);
    if (refusal) Controls::ShowRefusal(m_prompter, refusal);
    if (stored) ShowStoredName(row);
    return stored ? 1 : 0;
}

bool CRuleTableBase::WriteRow(int row, CDWordArray& unusedGroups) {
    if (!HasRow(row)) return false;
    Forms::Refusal refusal;
    CRuleForm form(m_store, m_kind, m_master);
    return form.Save(GetItemData(row), RowValues(row), {}, refusal, unusedGroups);
}

bool CRuleTableBase::IsRowChanged(int row) const {
    RuleRow stored;
    if (!LoadRuleRow(m_store, GetItemData(row), stored)) return false;
    const RuleRow& shown = RowValues(row);
    return shown.name != stored.name || shown.event != stored.event || shown.data != stored.data ||
           shown.inputs != stored.inputs || shown.devices != stored.devices;
}

void CRuleTableBase::ShowStoredName(int row) {
    // The store keeps the names of ESPA rules unique ("%s_%d"): the row shows the name it keeps.
    std::string stored;
    if (HasRow(row) && m_store.GetRecordName(stored, GetItemData(row)) && stored != RowValues(row).name) {
        MutableRow(row).name = stored;
        ShowRow(row);
    }
}

QStringList CRuleTableBase::GetCellChoices(int row, int column) {
    QStringList choices;
    const int event = RowValues(row).Event();
    if (column == kEventColumn || column == kDataColumn) {
        const std::vector<int> codes = column == kEventColumn ? EventChoices() : DataChoices(m_kind, event);
        for (int code : codes) choices << QString::number(code);
    } else if (column == kDeviceColumn) {
        const int data = RowValues(row).Data();
        for (const DeviceChoice& choice : DeviceChoices(m_store, m_kind, m_master, event, data))
            choices << ToQ(choice.name);
    }
    return choices;
}

// ---- Row buttons ----

CListEXIconButton* CRuleTableBase::MakeRowButton(int row, int column, int iconId, const char* objectName) {
    const QPixmap icon = LoadGridArt(iconId, kRowIconSize);
    if (icon.isNull()) return nullptr;
    auto* button = new CListEXIconButton(viewport());
    button->setObjectName(objectName);
    button->m_transparent = true;
    button->SetTextColor(MakeColorRef(0, 0, 255));
    button->SetSecondFaceColor(MakeColorRef(49, 106, 255));
    button->SetFaceColors(MakeColorRef(223, 236, 244), MakeColorRef(49, 106, 255),
                          MakeColorRef(49, 106, 255));
    button->SetCheckedTextColor(ToColorRef(palette().color(QPalette::Disabled, QPalette::Text)));
    button->Create(icon.toImage(), GetCellRect(row, column).ToQRect(), viewport(), m_nextChildId++);
    button->setEnabled(false);
    SetCellWidget(row, column, button);
    return button;
}

CListEXIconButton* CRuleTableBase::GetRowButton(int row, int column) const {
    return qobject_cast<CListEXIconButton*>(GetCellWidget(row, column));
}

void CRuleTableBase::CreateRowControls(int row) {
    if (LoadGridArt(kBadgesIcon, kRowIconSize).isNull()) return;
    MakeRowButton(row, kBadgesColumn, kBadgesIcon, "badgesButton");
    MakeRowButton(row, kTimeFrameColumn, kTimeFrameIcon, "timeFrameButton");
    CreateExtraRowControls(row);
    UpdateRowButtons(row);
}

void CRuleTableBase::DestroyAllRowControls() {
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = kTimeFrameColumn; column < columnCount(); ++column)
            delete GetCellWidget(row, column);
    }
}

void CRuleTableBase::UpdateRowButtons(int row) {
    const int event = RowValues(row).Event();
    const int data = RowValues(row).Data();
    if (CListEXIconButton* badges = GetRowButton(row, kBadgesColumn))
        badges->setEnabled(BadgesButtonEnabled(event, data, IsAdminUser()));
    if (CListEXIconButton* timeFrame = GetRowButton(row, kTimeFrameColumn))
        timeFrame->setEnabled(TimeFrameButtonEnabled(IsAdminUser()));
    RedrawRow(row);
}

void CRuleTableBase::SetLoginUser(const std::string& name) {
    CListCtrlEx::SetLoginUser(name);
    for (int row = 0; row < rowCount(); ++row) UpdateRowButtons(row);
    viewport()->update();
}

int CRuleTableBase::OnCellButton(int row, int column) {
    // A key (F2) reaches a button whatever its state; a disabled one does nothing.
    const CListEXIconButton* button = GetRowButton(row, column);
    if (!button || !button->isEnabled()) return 1;
    if (column == kTimeFrameColumn)
        OpenTimeFrames(row);
    else if (column == kBadgesColumn)
        RunChooser(ChooserKind::Badges, IDS_SELECT_BADGES, row, Ravik2::Key::Objects);
    else
        OnExtraCellButton(row, column);
    return 1;
}

void CRuleTableBase::OpenTimeFrames(int row) {
    const uint32_t record = GetItemData(row);
    if (record == 0) return;
    CTimeManagementPage page(m_context);
    page.SetRecordId(record);
    page.SetMasterId(m_master);
    bool accepted = false;
    {
        CContainer container(ResText(IDS_RULE_TIME_MANAGEMENT), this, 0, &page);
        accepted = container.exec() == QDialog::Accepted;
    }
    SelectAndFocusRow(FindItemByData(record));
    viewport()->update();
    if (!accepted) return;
    // A page that could not read the rule's list hands back nothing, and nothing is written.
    const std::optional<std::vector<uint32_t>> chosen = page.GetSelection();
    if (!chosen || !m_store.SetIdList(record, Ravik2::Key::TimeZone, *chosen))
        Ravik2::Trace("%s::OnCellButton -- \"TimeZone\" of rule %u was not written\n", ClassName(), record);
}

void CRuleTableBase::RunChooser(ChooserKind kind, int captionId, int row, const char* key) {
    const uint32_t record = GetItemData(row);
    if (record == 0) return;
    const char* what = kind == ChooserKind::Badges ? "badge" : "pager";
    std::unique_ptr<CPropertyPage> page = MakeChooser(kind, m_context);
    auto* chooser = dynamic_cast<IChooserPage*>(page.get());
    if (!chooser) {
        Ravik2::Trace("%s::OnCellButton -- no %s chooser to open\n", ClassName(), what);
        return;
    }
    CDWordArray ids;
    if (!m_store.GetIdList(record, key, ids)) {
        Ravik2::Trace(
            "%s::OnCellButton -- \"%s\" of rule %u could not be read; the %s chooser stays closed\n",
            ClassName(), key, record, what);
        return;
    }
    chooser->SetChoosing(true);
    chooser->SetChosen(ids);
    bool accepted = false;
    {
        CContainer container(ResText(captionId), this, 0, page.get());
        m_openChooser = &container;
        accepted = container.exec() == QDialog::Accepted;
        m_openChooser = nullptr;
        if (accepted) ids = chooser->GetChosen();
    }
    SelectAndFocusRow(FindItemByData(record));
    viewport()->update();
    if (accepted && !m_store.SetIdList(record, key, ids))
        Ravik2::Trace("%s::OnCellButton -- \"%s\" of rule %u could not be written\n", ClassName(), key,
                      record);
}

void CRuleTableBase::NotifyOpenSelector(const RavikNG::BadgeEvent& event) {
    if (m_openChooser && m_openChooser->isVisible()) m_openChooser->ForwardHeardBadge(event);
}

void CRuleTableBase::OnItemChanged(int) {
    // A change of the rows while a chooser is up ends the forwarding of heard badges.
    m_openChooser = nullptr;
}
