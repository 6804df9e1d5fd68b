/*
 * Builds the rules page's controls and keeps its tables in step with the master chosen in the
 * list. OnInitDialog has to run first, as it makes the widgets the other methods use; it ends in
 * LoadMasters, which each activation runs again. From there control passes to OnMasterChanged,
 * which saves the old master's rows, takes over the new id in m_currentMaster, shows the tables
 * that suit its kind and fills them from the store. The flag m_loading is raised while the page
 * itself replaces rows, so that those changes are not taken for the operator's.
 */
#include "rules/triggerpage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QtGlobal>

#include "controls/dialogart.h"
#include "controls/gridsupport.h"
#include "controls/iconbutton.h"
#include "controls/iconbuttonspec.h"
#include "controls/prompter.h"
#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "controls/resources.h"
#include "controls/transparentctrls.h"
#include "controls/vbfont.h"
#include "core/cache.h"
#include "core/records.h"
#include "core/texts.h"
#include "rules/listctrlespas.h"
#include "rules/listctrloutputs.h"
#include "rules/listctrltriggers.h"
#include "rules/rulestext.h"
#include "rules/ruletablesart.h"

using namespace Rules;

using Controls::BoxButtons;
using Controls::BoxIcon;
using Kind = CTriggerForm::Kind;

// The page's artwork (triggerpage.qrc) is registered by name, outside any namespace.
static void RegisterTriggerPageArt() {
    // The initialiser of a local static runs once, so the resource is registered a single time
    // however many pages are made.
    static const bool registered = [] {
        Q_INIT_RESOURCE(triggerpage);
        return true;
    }();
    (void)registered;
}

namespace {

constexpr unsigned kDownloadIcon = 190;
constexpr unsigned kPlainFace = 184, kPressedFace = 195;
constexpr COLORREF kBlue = MakeColorRef(0, 0, 255);
constexpr COLORREF kRed = MakeColorRef(255, 0, 0);
// A COLORREF keeps red in its lowest byte, so this is red 250 (FA), green 210 (D2) and blue 117
// (75).
constexpr COLORREF kCaptionColour = 0x0075D2FA;

// Where the controls lie on the 800 x 536 page.
const QRect kMasterCaptionRect(70, 12, 130, 24), kMasterListRect(200, 10, 300, 26);
const QRect kDownloadRect(560, 2, 42, 42);
const QRect kRuleCaptionRect(70, 46, 240, 22), kRuleCountRect(560, 46, 228, 22);
const QRect kRuleTableRect(70, 70, 718, 212), kAddRuleRect(14, 70, 42, 42), kDeleteRulesRect(14, 118, 42, 42);
const QRect kActionCaptionRect(70, 288, 240, 22), kActionCountRect(560, 510, 228, 22);
const QRect kActionTableRect(70, 312, 718, 196), kAddActionRect(14, 312, 42, 42);
// The ESPA table covers the space of the two other tables: from y 70 and 438 high it ends at 508,
// just where the action table ends (312 + 196).
const QRect kDeleteActionsRect(14, 360, 42, 42), kEspaTableRect(70, 70, 718, 438);

// The look of the page's icon buttons: blue text on the button face, red edges; the download
// button has no pressed face of its own.
Controls::IconButtonLook ButtonLook(unsigned icon) {
    Controls::IconButtonLook look;
    // The icon number is captured by value, because the look is returned and used after this
    // function has ended.
    look.paint = [icon](CIconButton& button) {
        button.m_transparent = true;
        button.setText({});
        button.SetTextColor(kBlue);
        button.SetSecondFaceColor(kBlue);
        // The palette is read when the look is applied to a button, not when the look is made.
        button.SetFaceColors(ToColorRef(QApplication::palette().color(QPalette::Button)), kRed, kRed);
        button.SetCheckedTextColor(
            ToColorRef(QApplication::palette().color(QPalette::Disabled, QPalette::Text)));
        button.m_faceBitmap = kPlainFace;
        if (icon != kDownloadIcon) button.m_pressedFaceBitmap = kPressedFace;
    };
    look.clickOnKeys = true;
    look.textWithoutPicture = true;
    return look;
}

}  // namespace

// Makes no controls: the widget pointers stay null until OnInitDialog. The download command does
// exist from here on, and its state changes are connected to the page at once.
CTriggerPage::CTriggerPage(const PageContext& context, QWidget* parent)
    : CPropertyPage(parent),
      m_context(context),
      m_store(context.store),
      m_manager(context.manager),
      m_prompter(context.prompter),
      m_form(context.store) {
    RegisterTriggerPageArt();
    RegisterRuleTablesArt();
    setObjectName(QStringLiteral("rulesPage"));
    setAccessibleName(QStringLiteral("Rules"));
    m_download = std::make_unique<CDownloadLP>(context);
    connect(m_download.get(), &CDownloadLP::stateChanged, this, &CTriggerPage::PaintDownloadState);
}

CTriggerPage::~CTriggerPage() = default;

// ---- Set-up

// The rule, action and ESPA tables.
void CTriggerPage::MakeTables() {
    m_rules = new CListCtrlTriggers(m_context, this);
    m_actions = new CListCtrlOutputs(m_context, this);
    m_espas = new CListCtrlEspas(m_context, this);
    // The two arrays run in parallel, so a table and its rectangle must keep the same position in
    // both.
    const QRect tableRects[] = {kRuleTableRect, kActionTableRect, kEspaTableRect};
    CListCtrlEx* tables[] = {m_rules, m_actions, m_espas};
    for (int i = 0; i < 3; ++i) {
        tables[i]->InitList();
        tables[i]->SetParentBackground(true);
        tables[i]->SetBackgroundColour(CListCtrlEx::kNoFill);
        tables[i]->setGeometry(tableRects[i]);
        tables[i]->SetHost(this);
        // The lambda holds its own copy of the table pointer; the loop index is gone by the time a
        // key is pressed.
        connect(tables[i], &CListCtrlEx::listKeyDown, this,
                [this, table = tables[i]](int key, Qt::KeyboardModifiers) { OnListKeyDown(*table, key); });
    }
    m_rules->setAccessibleName(ResText(IDS_RULE_TABLE));
    m_actions->setAccessibleName(ResText(IDS_ACTION_TABLE));
    m_espas->setAccessibleName(ResText(IDS_RULE_TABLE));
    m_espas->setObjectName(QStringLiteral("espaTable"));
}

// The captions and counts: the face "ListCatption1" at 13 points; the captions coloured.
void CTriggerPage::StyleCaptions() {
    // The list font starts from the application's font and changes only face and size. If no font
    // handle comes of it, the labels keep the font they have. The master caption gets the caption
    // colour but not this font, and the two counts get the font but not the colour.
    CVBFont captionFont;
    captionFont.FromFont(QApplication::font(), this);
    captionFont.SetFaceName(QStringLiteral("ListCatption1"));
    captionFont.SetSize(13.0);
    captionFont.Create(this);
    for (QLabel* label : {static_cast<QLabel*>(m_ruleCaption), static_cast<QLabel*>(m_actionCaption),
                          static_cast<QLabel*>(m_actionCount), static_cast<QLabel*>(m_ruleCount)})
        if (captionFont.GetHandle()) label->setFont(*captionFont.GetHandle());
    for (CTranparentStatic* caption : {m_actionCaption, m_ruleCaption, m_masterCaption})
        caption->SetTextColor(kCaptionColour);
}

// The page's five icon buttons, each clicking its command.
void CTriggerPage::MakeButtons() {
    // One row describes one button, with the page member that receives it and the slot it clicks,
    // so that a further button needs only a further row.
    struct Button {
        CIconButton* CTriggerPage::*member;
        unsigned icon;
        QRect place;
        int id;
        const char* objectName;
        const char* what;
        void (CTriggerPage::*command)();
    };
    const Button buttons[] = {
        {&CTriggerPage::m_addRule, kDialogAddIcon, kAddRuleRect, 45472, "addRule", "Add Rule",
         &CTriggerPage::OnAddRule},
        {&CTriggerPage::m_deleteRules, kDialogDeleteIcon, kDeleteRulesRect, 45474, "deleteRules",
         "Delete Rules", &CTriggerPage::OnDeleteRules},
        {&CTriggerPage::m_addAction, kDialogAddIcon, kAddActionRect, 35484, "addAction", "Add Action",
         &CTriggerPage::OnAddAction},
        {&CTriggerPage::m_deleteActions, kDialogDeleteIcon, kDeleteActionsRect, 1024, "deleteActions",
         "Delete Actions", &CTriggerPage::OnDeleteActions},
        {&CTriggerPage::m_downloadButton, kDownloadIcon, kDownloadRect, 1066, "downloadLP", "Download LP",
         &CTriggerPage::OnDownloadLP},
    };
    for (const Button& b : buttons) {
        const Controls::IconButtonLook look = ButtonLook(b.icon);
        // The download picture comes from the page's own icons, the add and delete pictures from
        // the shared dialog art.
        const QString picture =
            b.icon == kDownloadIcon ? ResourcePath("icon", b.icon) : DialogArtPath(b.icon);
        this->*b.member = Controls::MakeIconButton(
            this, look, {picture, b.place, b.id, b.objectName, QString::fromLatin1(b.what)});
        connect(this->*b.member, &QAbstractButton::clicked, this, b.command);
    }
}

// The order matters: labels, tables and buttons are made before they are given texts, fonts and
// connections, and the master list is filled last because that already loads rows into the tables.
bool CTriggerPage::OnInitDialog() {
    m_masterCaption = new CTranparentStatic({}, this);
    m_masterCaption->setGeometry(kMasterCaptionRect);
    m_masters = new QComboBox(this);
    m_masters->setObjectName(QStringLiteral("masterList"));
    m_masters->setGeometry(kMasterListRect);
    m_masters->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_masterCaption->setBuddy(m_masters);
    m_ruleCaption = new CTranparentStatic({}, this);
    m_ruleCaption->setGeometry(kRuleCaptionRect);
    m_actionCaption = new CTranparentStatic({}, this);
    m_actionCaption->setGeometry(kActionCaptionRect);
    m_ruleCount = new CTranparentStatic({}, this);
    m_ruleCount->setObjectName(QStringLiteral("ruleCount"));
    m_ruleCount->setGeometry(kRuleCountRect);
    m_actionCount = new CTranparentStatic({}, this);
    m_actionCount->setObjectName(QStringLiteral("actionCount"));
    m_actionCount->setGeometry(kActionCountRect);

    MakeTables();

    MakeButtons();
    // Measured now, while the button still has its plain width; it later widens for the download
    // captions.
    m_downloadPlainWidth = m_downloadButton->width();
    LoadControlTexts();

    StyleCaptions();

    connect(m_masters, &QComboBox::currentIndexChanged, this, &CTriggerPage::OnMasterChanged);
    // Every change of the rule selection, by mouse or keys, links the checks to the rules shown.
    connect(m_rules->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CTriggerPage::OnRuleListClick);
    // The casts give both tables one common type, which the braced list needs before the loop can
    // run over it.
    for (CRuleTableBase* table :
         {static_cast<CRuleTableBase*>(m_rules), static_cast<CRuleTableBase*>(m_espas)}) {
        connect(table, &CRuleTableBase::listLabelEdited, this, &CTriggerPage::OnListLabelEdited);
        connect(table, &CRuleTableBase::reloadActions, this, &CTriggerPage::OnReloadActions);
        connect(table, &CRuleTableBase::rowEdited, this,
                [this, table](int row) { KeepEditedRule(*table, row); });
    }
    connect(m_actions, &CListCtrlOutputs::rowEdited, this, [this](int row) { KeepEditedAction(row); });
    connect(m_actions, &CListCtrlOutputs::listLabelEdited, this, &CTriggerPage::OnListLabelEdited);
    connect(m_actions, &CListCtrlOutputs::reloadActions, this, &CTriggerPage::OnReloadActions);
    // Both rule tables are in the chain, though only one is shown at a time; Qt passes over hidden
    // widgets when tabbing. The pairs must be set from first to last, since each call places its
    // second widget right after its first.
    QWidget* order[] = {m_masters, m_downloadButton, m_addRule,       m_deleteRules, m_rules,
                        m_espas,   m_addAction,      m_deleteActions, m_actions};
    for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    LoadMasters();
    return true;
}

void CTriggerPage::LoadControlTexts() {
    m_masterCaption->setText(ResText(IDS_MASTER_CAPTION));
    m_ruleCaption->setText(ResText(IDS_RULE_TABLE));
    m_actionCaption->setText(ResText(IDS_ACTION_TABLE));
}

// ---- Activation

bool CTriggerPage::OnSetActive() {
    // The user is read anew at each activation, so that a change of login while another page was
    // open reaches the tables and buttons.
    const std::string user = m_form.CurrentUser();
    m_rules->SetLoginUser(user);
    m_actions->SetLoginUser(user);
    m_espas->SetLoginUser(user);
    const bool admin = Controls::IsAdmin(m_store);
    // The download button is not among these, so its state does not depend on the login here.
    for (CIconButton* button : {m_deleteActions, m_addAction, m_deleteRules, m_addRule})
        button->setEnabled(admin);
    // The selected master is loaded again from the store. Its id equals m_currentMaster, so
    // OnMasterChanged does not save before it replaces the rows.
    LoadMasters();
    update();
    return true;
}

bool CTriggerPage::OnKillActive() {
    // Done before the save, so that the list can also be used when the save is refused and the
    // page stays.
    EnableMasterList(true);
    // Close asks the page to save and, refused, changes the page: one press, one refusal shown.
    if (m_refusedThisTurn || !SaveMasterRules(0)) return false;
    for (CListCtrlEx* table : {static_cast<CListCtrlEx*>(m_rules), static_cast<CListCtrlEx*>(m_actions),
                               static_cast<CListCtrlEx*>(m_espas)}) {
        const QModelIndexList selected = table->selectionModel()->selectedRows();
        if (selected.isEmpty()) continue;
        table->selectionModel()->select(selected.first(),
                                        QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        // Deselecting a row does not move the current index, which would otherwise stay on it.
        // NoUpdate clears the index without touching the selection.
        if (table->currentIndex().row() == selected.first().row())
            table->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    return true;
}

void CTriggerPage::EnableMasterList(bool enable) {
    // The list is null until OnInitDialog has run.
    if (m_masters) m_masters->setEnabled(enable);
}

// ---- Masters

void CTriggerPage::OnMasterDropDown() {
    // The drop-down list is as wide as its widest entry needs.
    const QFontMetrics metrics(m_masters->font());
    int widest = 0;
    for (int i = 0; i < m_masters->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(m_masters->itemText(i)));
    // Room for the text, one spare character, a scroll bar and the frame on both sides: with a
    // widest entry of 180, a character of 7, a bar of 16 and a frame of 1 this gives 205. The
    // minimum width is only ever raised here, so removing a long name does not narrow the list.
    const int wanted = widest + metrics.averageCharWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                       2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    if (wanted > m_masters->view()->minimumWidth()) m_masters->view()->setMinimumWidth(wanted);
}

void CTriggerPage::SelectMaster(uint32_t id) {
    // Blocking the signal means that selecting a master loads nothing by itself; a caller that
    // wants its rows calls OnMasterChanged afterwards. An id that is not in the list gives -1 from
    // findData and so clears the selection, just as 0 does.
    const QSignalBlocker blocker(m_masters);
    m_masters->setCurrentIndex(id == 0 ? -1 : m_masters->findData(QVariant::fromValue<uint>(id)));
}

void CTriggerPage::LoadMasters() {
    m_selectedRules.clear();
    {
        // A combo box selects its first entry as soon as one is added to an empty list. Unblocked,
        // that would run OnMasterChanged for a master nobody chose, while the list is still being
        // filled.
        const QSignalBlocker blocker(m_masters);
        m_masters->clear();
        for (const CTriggerForm::Master& master : m_form.Masters())
            m_masters->addItem(ToQ(master.name), QVariant::fromValue<uint>(master.id));
    }
    OnMasterDropDown();
    // On the first filling this also undoes the selection that adding the entries has made. Later
    // it returns to the master shown before; if that one has left the list, nothing is selected
    // and OnMasterChanged empties the tables.
    SelectMaster(m_firstFill ? 0 : m_currentMaster);
    if (m_firstFill) {
        m_firstFill = false;
        // The record existing is not enough: the remembered id must also be among the masters just
        // listed.
        if (const uint32_t last = m_form.LastMaster();
            last != 0 && m_masters->findData(QVariant::fromValue<uint>(last)) >= 0) {
            SelectMaster(last);
            OnMasterChanged();
        }
    }
    // With a single master there is nothing to choose, so it is selected at once.
    if (m_masters->count() == 1 && m_masters->currentIndex() < 0)
        SelectMaster(m_masters->itemData(0).toUInt());
    OnMasterChanged();
    RefreshCounts();
}

void CTriggerPage::OnMasterChanged() {
    const int index = m_masters->currentIndex();
    if (index < 0) {
        // Deleting rows can change the selection, which must not be taken for a click that links
        // actions to rules.
        m_loading = true;
        for (CListCtrlEx* table : {static_cast<CListCtrlEx*>(m_rules), static_cast<CListCtrlEx*>(m_actions),
                                   static_cast<CListCtrlEx*>(m_espas)})
            table->DeleteAllItems();
        m_loading = false;
        m_rules->SetMaster(0);
        m_actions->SetMaster(0);
        m_espas->SetMaster(0);
        ShowTablesForMaster();
        RefreshCounts();
        return;
    }
    const uint32_t id = m_masters->itemData(index).toUInt();
    // Only a real change of master saves first; a reload of the same one goes straight on. When
    // leaving 12 for 15 is refused, the list is set back to 12, and m_currentMaster has not moved.
    // SelectMaster blocks the signal, so this does not call the slot again.
    if (id != m_currentMaster && !SaveMasterRules(0)) {
        SelectMaster(m_currentMaster);  // the operator stays on the master whose rows were refused
        return;
    }
    // The remembered rule selection belongs to the old master's rows and must not be applied to
    // the new ones.
    m_selectedRules.clear();
    // Set before the two calls below, because both read the master from this member.
    m_currentMaster = id;
    if (id == 0) return;
    ShowTablesForMaster();
    LoadMasterTables();
}

void CTriggerPage::ShowTablesForMaster() {
    // Any kind but Espa, no master included, shows the rule and action tables.
    const bool espa = m_form.KindOf(m_currentMaster) == Kind::Espa;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_rules, m_actions, m_addAction, m_deleteActions,
                                                           m_actionCaption, m_actionCount})
        widget->setVisible(!espa);
    m_espas->setVisible(espa);
    // With the action count hidden, the rule count takes its place beneath the tall ESPA table.
    m_ruleCount->setGeometry(espa ? kActionCountRect : kRuleCountRect);
}

void CTriggerPage::LoadRules(CListCtrlEx& table, const CDWordArray& ids) {
    // Painting is held back until all rows are in, so the table is drawn once and not row by row.
    table.setUpdatesEnabled(false);
    table.DeleteAllItems();
    if (ids.empty()) {
        table.SetEmptyText(ResText(IDS_ADD_RULE_EMPTY));
        table.RedrawRow(-1);
    }
    AppendRecordRows(table, m_store, ids, [&table](int row, uint32_t) {
        // Serves actions as well as rules: the casts find out which sort of table this is, and for
        // each of the page's three tables just one of them succeeds.
        if (auto* rules = dynamic_cast<CRuleTableBase*>(&table)) rules->LoadRow(row);
        if (auto* actions = dynamic_cast<CListCtrlOutputs*>(&table)) actions->LoadRow(row);
    });
    table.setUpdatesEnabled(true);
}

void CTriggerPage::LoadMasterTables() {
    const Kind kind = m_form.KindOf(m_currentMaster);
    CDWordArray ids;
    // Raised for the whole refill and lowered at one place below. A return added in between would
    // leave it set, and later selections would then pass for the page's own.
    m_loading = true;
    if (kind == Kind::RfReader) {
        m_rules->SetMaster(m_currentMaster);
        m_actions->SetMaster(m_currentMaster);
        m_store.GetOutputs(m_currentMaster, ids);
        LoadRules(*m_actions, ids);
        // Emptied so that no action id can end up among the rules, whatever the next call does
        // with a list that is already filled.
        ids.clear();
        m_store.GetTriggers(m_currentMaster, ids);
        LoadRules(*m_rules, ids);
    } else if (kind == Kind::Espa) {
        m_espas->SetMaster(m_currentMaster);
        m_store.GetTriggers(m_currentMaster, ids);
        LoadRules(*m_espas, ids);
    }
    m_loading = false;
    RefreshCounts();
}

void CTriggerPage::RefreshCounts() {
    const bool espa = m_form.KindOf(m_currentMaster) == Kind::Espa;
    // Only one of the two rule tables is in use for a master, so the count comes from the one that
    // fits its kind.
    const int rules = espa ? m_espas->GetItemCount() : m_rules->GetItemCount();
    m_ruleCount->setText(ResText(IDS_TOTAL_RULES) + QStringLiteral(" %1").arg(rules));
    m_actionCount->setText(ResText(IDS_TOTAL_ACTIONS) + QStringLiteral(" %1").arg(m_actions->GetItemCount()));
}

void CTriggerPage::OnDeviceListChanged(uint32_t deviceId, uint32_t change) {
    const int index = m_masters->findData(QVariant::fromValue<uint>(deviceId));
    if (change == RavikNG::kDeviceRemoved) {
        if (index < 0) return;
        // The selection is cleared and the tables emptied while the entry is still in the list;
        // only then is the entry removed.
        if (index == m_masters->currentIndex()) {
            SelectMaster(0);
            OnMasterChanged();
        }
        // Removing an entry above the selected one shifts the current index. Without the blocker
        // that shift would reload the tables although the master is the same.
        const QSignalBlocker blocker(m_masters);
        m_masters->removeItem(index);
        return;
    }
    // Any other change matters only if it brings a master not yet listed; devices that are no
    // masters, and masters already there, are passed over.
    if (index >= 0 || m_form.KindOf(deviceId) == Kind::None) return;
    std::string name;
    m_store.GetStdString(deviceId, Ravik2::Key::Name, name);
    {
        const QSignalBlocker blocker(m_masters);
        // The new master goes to the end of the list, whatever its kind; the next LoadMasters puts
        // it among its own kind.
        m_masters->addItem(ToQ(name), QVariant::fromValue<uint>(deviceId));
    }
    OnMasterDropDown();
    // The first master to arrive is opened at once. The explicit call is needed because both the
    // adding and SelectMaster keep the signal blocked.
    if (m_masters->count() == 1) {
        SelectMaster(deviceId);
        OnMasterChanged();
    }
}

// ---- The sheet's notices and the download

void CTriggerPage::UpdateListItem(const RavikNG::BadgeEvent& event) {
    // A notice may arrive before OnInitDialog has made the tables, hence the null checks. A table
    // without rows is passed over.
    if (m_rules && m_rules->GetItemCount() > 0) m_rules->NotifyOpenSelector(event);
    if (m_espas && m_espas->GetItemCount() > 0) m_espas->NotifyOpenSelector(event);
}

void CTriggerPage::OnDownloadResult(uint32_t deviceId, const RavikNG::StepResult& result) {
    // Needs no null check, unlike the tables above, since the constructor has already made the
    // download object.
    m_download->OnDownloadResult(deviceId, result);
}
