#pragma once
// The action table of the rules page: one row per action ("LPOutput" record) of an RF reader
// master. Name and duration are edited in place, port and action are picked from single-choice
// lists, the devices from a check list whose items carry their record ids, and the time frames
// from the time-management page behind the row's button. Every choice list follows the devices
// chosen so far. Each row keeps its values typed (an ActionRow: port and action codes, device
// record ids) until the page saves them; the cell texts are made from those values. The
// context menu sends the selected actions to the devices ("Activate outputs") or undoes them
// ("Reset outputs").
#include <cstdint>
#include <string>
#include <vector>

#include "controls/pagecontext.h"
#include "controls/typedrowgrid.h"
#include "rules/outputform.h"

class CCache;
namespace RavikNG {
class CReaderManager;
}

class CListCtrlOutputs : public CTypedRowGrid<ActionRow> {
    Q_OBJECT
public:
    enum Column { kName, kDevices, kPort, kAction, kDuration, kTimeFrame, kColumnCount };
    static constexpr int kMaxActions = 32;
    static constexpr int kFirstChildId = 7000;

    explicit CListCtrlOutputs(const PageContext& context, QWidget* parent = nullptr);

    void SetMaster(uint32_t master) { m_form.SetMaster(master); }
    uint32_t GetMaster() const { return m_form.GetMaster(); }
    // Also enables the rows' time-frame buttons for "Admin" only.
    void SetLoginUser(const std::string& name);

    // Fills a row from the record in its item data.
    void LoadRow(int row);
    // Checks the row and writes it to its record; false after the refusal's message.
    bool SaveRow(int row, CDWordArray& groups);
    // Writes the row to its record as it stands, unchecked (the page checks it with SaveRow when
    // it is left); false when it could not be written.
    bool WriteRow(int row, CDWordArray& groups);
    // Whether the row holds other values than its record (an edit not yet stored).
    bool IsRowChanged(int row) const;

    const COutputForm& Form() const { return m_form; }

    // ---- The grid's operations
    void ResizeColumns() override;
    void OnCellClick(int row, int column, int x, int y, const CCellRect& cell) override;
    void DrawCell(int row, int column, const CCellRect& cell, bool selected, QPainter& painter) override;
    bool HasCellToolTip(int column) override { return column == kDevices; }
    void ShowContextMenu(QWidget* window, int screenX, int screenY) override;
    int OnCellButton(int row, int column) override;
    void UpdateRowButtons(int row) override;
    void InitList() override;
    // The names of the devices (and the port text that follows them) are read anew.
    void ShowRow(int row) override;
    void CreateRowControls(int row) override;

public slots:
    void OnEndLabelEdit(const CCellEditEnd& edit);
    void OnActivateOutputs() { SendOutputCommand(true); }
    void OnResetOutputs() { SendOutputCommand(false); }

signals:
    // A name edit was accepted, before the name is stored: the page saves the action rows.
    void listLabelEdited(uint32_t id);
    // The new name is stored: the page reloads the rows.
    void reloadActions();
    // A cell edit changed the row's values (a port, an action, a duration, the devices): the
    // page keeps them on disk at once.
    void rowEdited(int row);

protected:
    // A new row: empty values named by its text.
    ActionRow NewRow(const QString& text) const override;
    bool OnBeginLabelEdit(int row) override;

private:
    void ApplyChoice(const CCellEditEnd& edit);
    void EndNameEdit(int row, int column, const QString& text);
    void OpenChooser(int row, int column);
    void SendOutputCommand(bool activate);
    // The time-management page in a container for the action's time frames: true with the
    // chosen ids on OK.
    bool ChooseTimeFrames(uint32_t record, CDWordArray& chosen);

    const PageContext m_context;
    COutputForm m_form;
    CCache& m_store;
    RavikNG::CReaderManager& m_manager;
    Controls::IShellPrompter& m_prompter;
    int m_clickedColumn = -1;  // the column a name or duration edit was opened on
};
