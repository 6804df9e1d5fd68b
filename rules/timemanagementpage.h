#pragma once
// The time-management page: the grids of time frames and holidays with their add and delete
// buttons, row counts and colour legend. It is no page of the main sheet: the rule, ESPA-rule
// and action tables host it in a CContainer to choose the time frames of one row. The opener
// sets the record whose "TimeZone" list preselects the check boxes (and, for the rule tables,
// the master), runs the container, and after OK reads GetSelection. OK saves every row of both
// grids; a refused row turns red and keeps the container open. Added and deleted records
// change the store at once (Cancel keeps them); other edits reach it only with OK.
#include <cstdint>
#include <optional>
#include <vector>

#include "controls/pagecontext.h"
#include "controls/propertypage.h"
#include "controls/vbfont.h"
#include "rules/timemanagementform.h"

class CCache;
class CIconButton;
class CListCtrlEx;
class CListCtrlHoliday;
class CListCtrlTZ;
class CPickerGrid;
class CTranparentStatic;
class QLabel;
namespace Controls {
class IShellPrompter;
}

class CTimeManagementPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CTimeManagementPage(const PageContext& context, QWidget* parent = nullptr);

    // Set by the opener before the page opens.
    void SetRecordId(uint32_t record) { m_recordId = record; }
    void SetMasterId(uint32_t master) { m_masterId = master; }
    // The time frames checked when OK was accepted, in row order; none before, and none when
    // the opener's list could not be read (the opener then writes nothing).
    std::optional<std::vector<uint32_t>> GetSelection() const;

    bool OnInitDialog() override;
    bool OnApply() override;

    CListCtrlTZ* TimeFrameGrid() const { return m_timeFrames; }
    CListCtrlHoliday* HolidayGrid() const { return m_holidays; }

public slots:
    void OnAddTimeFrame();
    void OnDeleteTimeFrame();
    void OnAddHoliday();
    void OnDeleteHoliday();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void StyleLabels();
    CIconButton* MakeButton(unsigned icon, int tooltipId, int id, const char* objectName,
                            void (CTimeManagementPage::*command)());
    void LoadTimeFrames();
    void LoadHolidays();
    bool SaveAll();
    bool SaveHolidays();
    bool SaveRows(CPickerGrid& grid);
    // Deletes the row and its record; false, with a message, when the store could not.
    bool RemoveRow(CListCtrlEx& grid, int row);
    void OnListKeyDown(CListCtrlEx* grid, int key);
    void UpdateCounts();
    void LayOut();

    CCache& m_store;
    Controls::IShellPrompter& m_prompter;
    const PageContext m_context;
    CVBFont m_labelFont;
    std::vector<uint32_t> m_selection;
    std::vector<uint32_t> m_checkedAtOpen;  // the frames the opener's list checked
    int m_hiddenFrames = 0;                 // records the grids had no room for
    int m_hiddenHolidays = 0;
    bool m_applied = false;
    uint32_t m_recordId = 0;
    uint32_t m_masterId = 0;
    TimeManagement::Preselection m_preselection;
    CIconButton* m_addHoliday = nullptr;
    CIconButton* m_deleteHoliday = nullptr;
    CListCtrlHoliday* m_holidays = nullptr;
    CIconButton* m_deleteTimeFrame = nullptr;
    CIconButton* m_addTimeFrame = nullptr;
    CListCtrlTZ* m_timeFrames = nullptr;
    CTranparentStatic* m_timeFrameLabel = nullptr;
    CTranparentStatic* m_holidayLabel = nullptr;
    QLabel* m_timeFrameCount = nullptr;
    QLabel* m_holidayCount = nullptr;
};
