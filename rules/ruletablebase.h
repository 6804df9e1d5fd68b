#pragma once
// What the rule table of an RF-reader master (CListCtrlTriggers) and that of an ESPA master
// (CListCtrlEspas) share: the columns Name, Event, Event Data, Device, Time Frame and Badges over
// the editable grid, the choice lists behind the cells, the cells that do not apply to an event,
// the row buttons and their choosers, the rule text message dialog behind a double click on a
// name, and the loading and saving of the rows. Only "Admin" changes anything.
//
// Each row keeps its values typed (a RuleRow: event and data codes, device record ids or, for an
// Input rule, the "InputDevices" text) and its cells show texts made from them: column 0 the
// name; columns 1 and 2 the event's and the data value's names; column 3 the device names.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/notices.h"
#include "controls/container.h"
#include "controls/pagecontext.h"
#include "controls/pageinterfaces.h"
#include "controls/propertypage.h"
#include "controls/typedrowgrid.h"
#include "core/lpstring.h"
#include "rules/triggerrows.h"

class CCache;
class CListEXIconButton;
namespace RavikNG {
class CReaderManager;
}

class CRuleTableBase : public CTypedRowGrid<Rules::RuleRow> {
    Q_OBJECT
public:
    CRuleTableBase(Rules::TableKind kind, const PageContext& context, QWidget* parent = nullptr);
    ~CRuleTableBase() override;

    // ---- Operations for the rules page ----
    void SetMaster(uint32_t master) { m_master = master; }
    uint32_t GetMaster() const { return m_master; }
    // Fills the row from the record of its item data (nothing for 0) and sets its buttons.
    void LoadRow(int row);
    // Checks and stores the row: 1 stored, 0 refused. ask = 1 runs the checks that talk to
    // the user. A device group the save reuses leaves unusedGroups.
    int SaveRow(int row, CDWordArray& unusedGroups, int ask);
    // Whether the row holds other values than its record (an edit not yet stored).
    bool IsRowChanged(int row) const;
    // Writes the row to its record as it stands, unchecked and without a question (the page
    // checks it with SaveRow when it is left); false when it could not be written.
    bool WriteRow(int row, CDWordArray& unusedGroups);
    // The choices behind a cell (codes for columns 1 and 2, device names for column 3).
    QStringList GetCellChoices(int row, int column);
    // Stores the login user and sets every row's buttons.
    void SetLoginUser(const std::string& name);
    // A badge heard by a reader reaches the open badge chooser, if any.
    void NotifyOpenSelector(const RavikNG::BadgeEvent& event);

    // ---- Overrides of the grid ----
    void ResizeColumns() override;
    void OnCellClick(int row, int column, int x, int y, const CCellRect& cell) override;
    void DrawCell(int row, int column, const CCellRect& cell, bool selected, QPainter& painter) override;
    bool HasCellToolTip(int column) override;
    void OnCellDoubleClick(int row, int column) override;
    int OnCellButton(int row, int column) override;
    void UpdateRowButtons(int row) override;
    void InitList() override;
    void ShowRow(int row) override;
    void CreateRowControls(int row) override;
    void DestroyAllRowControls() override;
    void OnItemChanged(int row) override;

    CListEXIconButton* GetRowButton(int row, int column) const;
    // The chooser that is open now (badges or pagers), if any.
    CContainer* GetOpenChooser() const { return m_openChooser; }

signals:
    // A name edit was accepted (and, for the RF table, before an output test): the page stores
    // its action rows first.
    void listLabelEdited(uint32_t ruleId);
    // A name edit was stored: the page reloads its action rows.
    void reloadActions();
    // A cell edit changed the row's values (an event, a data value, the devices or inputs): the
    // page keeps them on disk at once.
    void rowEdited(int row);

protected:
    // A new row: empty values named by its text.
    Rules::RuleRow NewRow(const QString& text) const override;
    bool OnBeginLabelEdit(int row) override;
    void OnEndLabelEdit(const CCellEditEnd& edit);

    // What the two tables set differently.
    virtual std::vector<int> ColumnWidths(int clientWidth) const = 0;
    // Makes the row's buttons beyond Badges and Time Frame (the ESPA table's Pagers button).
    virtual void CreateExtraRowControls(int row) { (void)row; }
    // A press of a row button of another column than Time Frame and Badges.
    virtual void OnExtraCellButton(int row, int column) { (void)row, (void)column; }

    // A row button over a cell with the icon and the next child id; nullptr without the icon.
    CListEXIconButton* MakeRowButton(int row, int column, int iconId, const char* objectName);
    // Runs the chooser of the kind for the record's id list under key, captioned by the text id,
    // and writes the ids on OK. Nothing opens when no chooser is registered or the list cannot be
    // read.
    void RunChooser(ChooserKind kind, int captionId, int row, const char* key);

    const PageContext m_context;
    CCache& m_store;
    RavikNG::CReaderManager& m_manager;
    Controls::IShellPrompter& m_prompter;
    const Rules::TableKind m_kind;
    uint32_t m_master = 0;

private:
    // Column 3's choice list, or the inputs dialog for an Input rule.
    void EditDevices(int row);
    void OpenInputs(int row);
    void OpenTimeFrames(int row);
    void OnNameEdited(int row, const QString& name);
    // Shows the name the row's record holds after a write.
    void ShowStoredName(int row);
    void OnEventChosen(int row, int event);
    void OnDataChosen(int row, int data);
    // Empties the cells the row's event leaves out.
    void ApplyCellRules(int row);
    const char* ClassName() const;

    QPointer<CContainer> m_openChooser;
};
