#pragma once
// The time-management page in its container over the test's own store, with a scripted
// prompter, as the rule and action tables open it.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "comm/readermanager.h"
#include "controls/calendarpicker.h"
#include "controls/container.h"
#include "controls/iconbutton.h"
#include "controls/lsdatetimectrl.h"
#include "controls/lsedit.h"
#include "controls/qtext.h"
#include "controls/weekdayspicker.h"
#include "rules/listctrlholiday.h"
#include "rules/listctrltz.h"
#include "rules/timemanagementpage.h"
#include "rules_fixture.h"
#include "support/scripted_prompter.h"

namespace rulestest {

class TimePage : public testing::Test {
public:  // the helpers serve the tables of cases too
    void SetUp() override { FreshStore(store); }

    // Builds the page in its container (the page's window is made at once).
    void Open(uint32_t record = 0, uint32_t master = 0) {
        container.reset();
        page = std::make_unique<CTimeManagementPage>(PageContext{store, manager, prompter});
        page->SetRecordId(record);
        page->SetMasterId(master);
        container = std::make_unique<CContainer>(ResText(10196), nullptr, 0, page.get());
    }
    void ShowActive() {
        container->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(container.get()));
        container->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(container.get()));
    }

    CListCtrlTZ& Frames() { return *page->TimeFrameGrid(); }
    CListCtrlHoliday& Holidays() { return *page->HolidayGrid(); }
    CIconButton* Button(const char* name) { return page->findChild<CIconButton*>(name); }
    void Click(const char* name) { Button(name)->click(); }
    // Presses OK: true when the container closed.
    bool PressOk() {
        container->OkButton()->click();
        return container->result() == QDialog::Accepted;
    }
    // The texts of the message boxes shown so far, then forgets them.
    std::vector<std::string> Boxes() { return prompter.TakeTexts(); }
    static std::vector<std::string> Texts(std::initializer_list<int> ids) {
        std::vector<std::string> texts;
        for (int id : ids) texts.push_back(GetResourceString(id));
        return texts;
    }
    std::vector<uint32_t> OfType(const char* type) {
        CDWordArray ids;
        store.GetIdsOfType(type, ids);
        return ids;
    }
    uint32_t Frame(const std::string& name, const std::string& start = "0", const std::string& end = "86399",
                   const std::string& days = "127", const std::string& holidays = "0") {
        return Make(store, Ravik2::RecordType::TimeZone,
                    {{Ravik2::Key::Name, name},
                     {Ravik2::Key::TimeStart, start},
                     {Ravik2::Key::TimeEnd, end},
                     {Ravik2::Key::Days, days},
                     {Ravik2::Key::Holidays, holidays}});
    }
    // Selects exactly the rows, in order.
    void SelectRows(CListCtrlEx& grid, std::initializer_list<int> rows) {
        grid.clearSelection();
        for (int row : rows) grid.SelectAndFocusRow(row);
    }
    // The display slot of the week-day picker that holds the day bit.
    static int SlotOfBit(const CWeekDaysPicker& picker, int bit) {
        for (int slot = 0; slot < 7; ++slot) {
            if (picker.SlotBit(slot) == bit) return slot;
        }
        return -1;
    }

    CCache store;
    RavikNG::CReaderManager manager{store};
    testsupport::CScriptedPrompter prompter;
    std::unique_ptr<CTimeManagementPage> page;  // the opener's, as the rule tables keep it
    std::unique_ptr<CContainer> container;      // gone before the page
};

}  // namespace rulestest
