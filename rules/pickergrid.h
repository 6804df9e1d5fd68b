#pragma once
// What the time-frame and holiday grids share: they read and write the store and show their
// refusals through the prompter; their rows carry pickers in cells (deleted with the grid), one
// of them a strip of toggle cells whose background follows its row (blue while selected, red
// while marked) and whose notify id is its row; and the name in column 0 is edited in place.
#include <vector>

#include "controls/listctrlex.h"
#include "controls/pagecontext.h"

class CCache;
class CPickerStrip;

class CPickerGrid : public CListCtrlEx {
    Q_OBJECT
public:
    ~CPickerGrid() override;

    bool DeleteItem(int row) override;
    void DestroyAllRowControls() override;
    bool SetRowFlags(int row, uint32_t bits, bool set) override;
    void OnItemChanged(int row) override;

    // Fills the row from its record (nothing for record id 0).
    virtual void LoadRow(int row) = 0;
    // Checks the row and writes it to its record; a refusal shows its message and answers false.
    virtual bool SaveRow(int row) = 0;

protected:
    // stripColumn: the column of the strip picker; pickerColumns: every column with a picker.
    CPickerGrid(const PageContext& context, int stripColumn, std::vector<int> pickerColumns, QWidget* parent);

    CPickerStrip* Strip(int row) const;
    // A press on a row's strip: the row is selected and focused, and the cell under the point
    // toggles.
    void ToggleStrip(CPickerStrip* strip, const QPoint& point);
    // The name edit over column 0 (from indent pixels on), with the row's name; Windows-1252
    // characters only.
    void PinNameEditor(int row, int indent, int extraHeight);
    // An error box with the text of the id.
    void ShowError(int textId);

    CCache& m_store;
    Controls::IShellPrompter& m_prompter;

private:
    int m_stripColumn;
    std::vector<int> m_pickerColumns;
};
