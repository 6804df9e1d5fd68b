#pragma once
// The rules page's test site: two RF-reader masters (A with the Neuron 00:11:22:33:44:55 and two
// I/O units, B plain) and an ESPA master, and the page over the test's own store with a
// scripted prompter, opened as the sheet opens it (window, activation).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "action_fixture.h"
#include "controls/iconbutton.h"
#include "core/debugout.h"
#include "rules/listctrlespas.h"
#include "rules/listctrloutputs.h"
#include "rules/listctrltriggers.h"
#include "rules/triggerpage.h"

namespace pagetest {

using actiontest::Field;
using actiontest::Fields;
using actiontest::Ids;
using actiontest::Make;
using actiontest::MakeAction;
using actiontest::Settle;

struct PageSite {
    uint32_t a = 0, ioA1 = 0, ioA2 = 0, ioA3 = 0, b = 0, espa = 0, frame = 0;

    static PageSite Make(CCache& store, const std::string& user = "Admin") {
        using namespace Ravik2::RecordType;
        rulestest::FreshStore(store, user);
        PageSite s;
        s.frame =
            actiontest::Make(store, TimeZone, {{"Name", "Default"}, {"TimeEnd", "86399"}, {"Days", "127"}});
        s.a = actiontest::Make(store, RfReader,
                               {{"Name", "Reader A"}, {"Neuron", "001122334455"}, {"OutputCount", "4"}});
        auto io = [&](const char* name) {
            return actiontest::Make(
                store, IoUnit, {{"Name", name}, {"MasterId", std::to_string(s.a)}, {"OutputCount", "4"}});
        };
        s.ioA1 = io("IO One");
        s.ioA2 = io("IO Two");
        s.ioA3 = io("IO Three");
        s.b = actiontest::Make(store, RfReader,
                               {{"Name", "Reader B"}, {"Neuron", "0000000000B0"}, {"OutputCount", "4"}});
        s.espa = actiontest::Make(store, Espa, {{"Name", "Pager Hub"}, {"Neuron", "0000000000E0"}});
        return s;
    }
};

// A rule of a master with the defaults the page gives it; fields override them.
inline uint32_t MakeRule(CCache& store, uint32_t master, const Fields& fields, bool espa = false) {
    const Fields defaults = {{"Name", "Rule"},   {"Master", std::to_string(master)},
                             {"TimeZone", "2"},  {"Event", "1"},
                             {"EventData", "0"}, {"Devices", "4294967295"}};
    return actiontest::Make(store, espa ? Ravik2::RecordType::EspaTrigger : Ravik2::RecordType::Trigger,
                            actiontest::WithDefaults(defaults, fields));
}

class RulesPage : public testing::Test {
protected:
    void TearDown() override {
        page.reset();
        Ravik2::SetDebugOutputSink({});
    }

    // Makes the page's window and activates it, as the sheet does on the first showing.
    CTriggerPage& Open() {
        page = std::make_unique<CTriggerPage>(PageContext{store, manager, prompter});
        page->resize(800, 536);
        EXPECT_TRUE(page->CreatePageWindow());
        EXPECT_TRUE(page->OnSetActive());
        page->show();
        return *page;
    }
    void Leave() { EXPECT_TRUE(page->OnKillActive()); }
    void Return() { EXPECT_TRUE(page->OnSetActive()); }

    CListCtrlTriggers& Rules() { return *page->RuleTable(); }
    CListCtrlOutputs& Actions() { return *page->ActionTable(); }
    CListCtrlEspas& Espas() { return *page->EspaTable(); }
    QComboBox& Masters() { return *page->MasterList(); }
    uint32_t SelectedMaster() { return Masters().currentIndex() < 0 ? 0 : Masters().currentData().toUInt(); }
    // Chooses a master in the list as a person does.
    void Choose(uint32_t master) {
        Masters().setCurrentIndex(Masters().findData(QVariant::fromValue<uint>(master)));
    }

public:  // the table helpers serve the sheet's tests too
    // Selects exactly the rows of a table.
    static void Select(CListCtrlEx& table, std::initializer_list<int> rows) {
        table.clearSelection();
        for (int row : rows)
            table.selectionModel()->select(table.model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static std::vector<uint32_t> Records(CListCtrlEx& table) {
        std::vector<uint32_t> ids;
        for (int row = 0; row < table.GetItemCount(); ++row) ids.push_back(table.GetItemData(row));
        return ids;
    }
    static std::vector<bool> Checks(CListCtrlEx& table) {
        std::vector<bool> checks;
        for (int row = 0; row < table.GetItemCount(); ++row) checks.push_back(table.GetCheck(row));
        return checks;
    }

protected:
    std::vector<std::string> Boxes() { return prompter.TakeTexts(); }
    CDWordArray OfType(const char* type) {
        CDWordArray ids;
        store.GetIdsOfType(type, ids);
        return ids;
    }
    static std::string Text(QLabel* label) { return label->text().toStdString(); }

    CCache store;
    RavikNG::CReaderManager manager{store};
    testsupport::CScriptedPrompter prompter;
    std::unique_ptr<CTriggerPage> page;
};

// Opens the in-place list of a table cell as a person does: the row focused, a press in the
// cell's marker square.
inline QComboBox* OpenList(CListCtrlEx& table, int row, int column) {
    table.SelectAndFocusRow(row);
    const CCellRect cell = table.GetCellRect(row, column);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(cell.right - 5, cell.top + 5));
    return qobject_cast<QComboBox*>(table.GetInPlaceEditor());
}

// Clicks an entry of an open list's popup as a person does.
inline void ClickEntry(QComboBox* list, int entry) {
    ASSERT_GE(entry, 0);
    QAbstractItemView* view = list->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(entry, 0)).center());
}

}  // namespace pagetest
