// Screenshots for a person to look at, in the build's test-output folder: the RF rule table with
// several events (grey cells, markers, buttons), the ESPA rule table, and the rule text message
// dialog with and without its time field.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>

#include "rule_fixture.h"
#include "rules/rulechoices.h"
#include "rules/rulemessagedlg.h"

namespace rulestest {
namespace {

using testsupport::Screenshot;

// Builds the same seven rules for either table, each with a different mix of event, data and
// devices so that the cells differ. The ids come back in the order of the array, which callers use
// as row order: row 3 is "Tamper". InputDevices pairs a device id with an input counted from zero,
// so input 0 is shown under InputName_1.
std::vector<uint32_t> Rules(CCache& store, const Site& s, uint32_t master, bool espa) {
    const std::string any = "4294967295";
    store.SetString(s.ioA, "InputEnable", "1");
    store.SetString(s.ioA, "InputName_1", "Front Door");
    const Fields rules[] = {
        {{"Name", "Call button"}, {"Event", "1"}, {"EventData", "1"}, {"Devices", any}},
        {{"Name", "Door denied"}, {"Event", "5"}, {"EventData", "2"}, {"Devices", std::to_string(s.proxA)}},
        {{"Name", "Bus full"}, {"Event", "8"}, {"EventData", "8"}},
        {{"Name", "Tamper"}, {"Event", "8"}, {"EventData", "1"}, {"Devices", std::to_string(s.slaveA)}},
        {{"Name", "Left site"}, {"Event", "9"}},
        {{"Name", "Front door"},
         {"Event", "7"},
         {"EventData", "0"},
         {"InputDevices", std::to_string(s.ioA) + " 0"}},
        {{"Name", "Message"}, {"Event", "6"}, {"Devices", std::to_string(s.irA)}},
    };
    std::vector<uint32_t> ids;
    for (const Fields& fields : rules) ids.push_back(MakeRule(store, master, fields, espa));
    return ids;
}

// Nothing is compared here; the pictures are judged by eye.
TEST(RuleTableScreens, Tables) {
    CCache store;
    const Site s = Site::Make(store);
    {
        RfDialog d(store, s.readerA, "Admin", QSize(720, 300));
        for (uint32_t rule : Rules(store, s, s.readerA, false)) d.Add(rule);
        d.Show();
        d.table->SelectAndFocusRow(3);
        Settle();
        Screenshot(d.dialog.get(), "rules-rf-table");
        // The selection is left alone, so the two pictures differ only by the logged-in user.
        d.table->SetLoginUser("User");
        Settle();
        Screenshot(d.dialog.get(), "rules-rf-table-user");
    }
    {
        EspaDialog d(store, s.espa, "Admin", QSize(840, 300));
        const std::vector<uint32_t> rules = Rules(store, s, s.espa, true);
        // Replaces the any-device value of the first rule with one master. It has to happen before
        // Add, which loads the row from the record.
        store.SetString(rules[0], "Devices", std::to_string(s.readerB));
        for (uint32_t rule : rules) d.Add(rule);
        d.Show();
        d.table->SelectAndFocusRow(0);
        Settle();
        Screenshot(d.dialog.get(), "rules-espa-table");
    }
}

TEST(RuleTableScreens, MessageDialog) {
    CCache store;
    RavikNG::CReaderManager manager{store};
    testsupport::CScriptedPrompter prompter;
    // A new dialog for each pass, so nothing carries over from the one without the time field.
    for (bool showTime : {false, true}) {
        CLPRuleTextMessageDlg dialog(PageContext{store, manager, prompter});
        dialog.m_message = "Open the door";
        dialog.m_time = 6;
        dialog.m_showTime = showTime;
        dialog.show();
        // Grabbing a window that is not yet on screen could give an empty picture, so the test
        // stops here if it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        Settle();
        Screenshot(&dialog, showTime ? "rules-message-dialog-time" : "rules-message-dialog");
    }
}

}  // namespace
}  // namespace rulestest
