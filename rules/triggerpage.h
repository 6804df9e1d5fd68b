#pragma once
// The "Rules" page of the main sheet (slot 4): one master at a time, chosen in the "Master Device"
// list. An RF reader master shows its rules and actions, an ESPA master its ESPA rules. The page
// makes and deletes rules and actions, links actions to the selected rules through the action
// checks, stores and checks every row when the master, the page or the program is left (a refused
// row is marked and holds the operator there), and starts "Download LP". Only "Admin" edits.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "controls/listctrlex.h"
#include "controls/pagecontext.h"
#include "controls/pageinterfaces.h"
#include "controls/propertypage.h"
#include "rules/downloadlp.h"
#include "rules/triggerform.h"

class CIconButton;
class CListCtrlEspas;
class CListCtrlOutputs;
class CListCtrlTriggers;
class CRuleTableBase;
class CTranparentStatic;
class QComboBox;
class QLabel;

class CTriggerPage : public CPropertyPage, public IRulesPage, public IDeviceListPage, public IListCtrlExHost {
    Q_OBJECT
public:
    explicit CTriggerPage(const PageContext& context, QWidget* parent = nullptr);
    ~CTriggerPage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    // ---- The sheet's notices and its close request
    void UpdateListItem(const RavikNG::BadgeEvent& event) override;
    void OnDownloadResult(uint32_t deviceId, const RavikNG::StepResult& result) override;
    bool SaveMasterRules(int ask) override;
    void OnDeviceListChanged(uint32_t deviceId, uint32_t change) override;

    // ---- The tables' questions
    bool OnRowFlagsChanging(CListCtrlEx& grid, int row, uint32_t bits, bool set) override;

    uint32_t CurrentMaster() const { return m_currentMaster; }
    // How far the Download LP button widens for its captions.
    static constexpr int kDownloadWidening = 100;
    CDownloadLP& Download() { return *m_download; }
    CListCtrlTriggers* RuleTable() const { return m_rules; }
    CListCtrlOutputs* ActionTable() const { return m_actions; }
    CListCtrlEspas* EspaTable() const { return m_espas; }
    QComboBox* MasterList() const { return m_masters; }
    CIconButton* DownloadButton() const { return m_downloadButton; }
    QLabel* RuleCount() const { return m_ruleCount; }
    QLabel* ActionCount() const { return m_actionCount; }

public slots:
    void OnAddRule();
    void OnDeleteRules();
    void OnAddAction();
    void OnDeleteActions();
    void OnDownloadLP();
    void OnMasterChanged();
    void OnMasterDropDown();
    void OnRuleListClick();
    void OnListLabelEdited(uint32_t id);
    void OnReloadActions();

private:
    void LoadControlTexts();
    void MakeButtons();
    void MakeTables();
    void StyleCaptions();
    void LoadMasters();
    void SelectMaster(uint32_t id);
    void ShowTablesForMaster();
    void LoadMasterTables();
    void LoadRules(CListCtrlEx& table, const CDWordArray& ids);
    void RefreshCounts();
    void AddRule(bool espa);
    void DeleteSelected(CListCtrlEx& table);
    void ForgetDeletedRules(const CDWordArray& rules);
    static void ScrollIntoView(CListCtrlEx& table, int row);
    void OnListKeyDown(CListCtrlEx& table, int key);
    // Saves the rows of a table in order; a refused row is marked and shown. false at the first.
    template <class Table, class Save>
    bool SaveRows(Table& table, Save save, bool everyRow);
    bool SaveRfMasterRules(int ask);
    bool SaveEspaMasterRules(int ask);
    bool FinishSave(const CDWordArray& groupsLeft);
    // A cell edit of the row: its values are written to its record at once, unchecked, so that
    // what the grid shows is in the store (and soon on disk); the row is checked when the master
    // or the page is left, as every changed row is.
    template <class Table>
    void KeepEditedRow(Table& table, int row);
    void KeepEditedRule(CRuleTableBase& table, int row);
    void KeepEditedAction(int row);
    bool Ask(int textId);
    void EnableMasterList(bool enable);
    // Repaints the sheet behind the Download LP button, enlarged by the amounts.
    void RepaintControlArea(int left, int top, int right, int bottom);
    // The Download LP button shows the command's state: caption, colour, face and width.
    void PaintDownloadState(CDownloadLP::State state);

    PageContext m_context;
    CCache& m_store;
    RavikNG::CReaderManager& m_manager;
    Controls::IShellPrompter& m_prompter;
    CTriggerForm m_form;
    std::unique_ptr<CDownloadLP> m_download;

    uint32_t m_currentMaster = 0;
    bool m_firstFill = true;  // the first filling of the master list selects the remembered master
    int m_downloadPlainWidth = 0;
    CDWordArray m_selectedRules;
    bool m_loading = false;          // rows change by the page's own hand: no linking
    int m_storedActionRows = -1;     // rows the last action save stored before a refusal; -1 all
    bool m_refusedThisTurn = false;  // a save was refused since the event loop last ran
    // The records whose rows were edited in the grid and not yet stored through their checks.
    std::set<uint32_t> m_editedRecords;

    CIconButton* m_downloadButton = nullptr;
    CIconButton* m_deleteActions = nullptr;
    CIconButton* m_addAction = nullptr;
    CIconButton* m_deleteRules = nullptr;
    CIconButton* m_addRule = nullptr;
    QComboBox* m_masters = nullptr;
    CListCtrlOutputs* m_actions = nullptr;
    CListCtrlTriggers* m_rules = nullptr;
    CListCtrlEspas* m_espas = nullptr;
    CTranparentStatic* m_ruleCaption = nullptr;
    CTranparentStatic* m_actionCaption = nullptr;
    CTranparentStatic* m_masterCaption = nullptr;
    QLabel* m_ruleCount = nullptr;
    QLabel* m_actionCount = nullptr;
};
