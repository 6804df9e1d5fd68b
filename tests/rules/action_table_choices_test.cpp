// What the action table offers and shows: the Port choices for the chosen devices, the names of
// output numbers, whether a port fits devices, and the Devices choices, which carry record ids.
#include <gtest/gtest.h>

#include "action_fixture.h"
#include "controls/checkcombobox.h"
#include "controls/inplacelist.h"

namespace actiontest {
namespace {

// Joins the codes in the order given, so the comparisons below check the order of the choices as
// well as their presence.
std::string Codes(const std::vector<int>& codes) {
    return IdListText(CDWordArray(codes.begin(), codes.end()));
}

// Both ends are included: Range(0, 6) lists seven codes, 0 to 6.
std::string Range(int first, int last) {
    std::vector<int> codes;
    for (int n = first; n <= last; ++n) codes.push_back(n);
    return Codes(codes);
}

TEST(ActionTableChoices, PortChoicesFollowTheDevices) {
    CCache store;
    const Site s = Site::Make(store);
    const COutputForm form(store, s.master);
    struct Case {
        const char* what;
        CDWordArray devices;
        std::string ports;
    };
    // Numbered outputs run up to the smallest OutputCount among the devices: 4 and 2 leave 0 and
    // 1, and the LF master's 8 with the Wiegand reader's 4 leaves 0 to 3. The special codes follow
    // the numbers and depend on the kinds chosen: 253 and 252 need an empty choice or the master
    // alone, and 254 goes as soon as the RDU is joined by another device.
    const Case cases[] = {
        {"no devices", {}, "200 253 252 170"},
        {"by location", {kByLocationId}, Range(0, 6) + " 254 250 255"},
        {"the master alone", {s.master}, "0 1 2 3 250 253 252"},
        {"the master with a slave", {s.master, s.io4}, "0 1 2 3 250"},
        {"output counts 4 and 2", {s.io4, s.io2}, "0 1 250"},
        {"a proximity reader has no buzzer", {s.prox}, "0 1 2 3"},
        {"only an RDU keeps Display", {s.rdu}, "0 1 2 3 254 250"},
        {"an RDU with another device", {s.rdu, s.io4}, "0 1 2 3 250"},
        {"Wiegand", {s.wiegand}, "0 1 2 3 250 255"},
        {"an LF master takes Wiegand too", {s.lfm1, s.wiegand}, "0 1 2 3 250 255"},
        {"a rule", {s.rule}, "200"},
        {"a count of four billion stops below 150", {s.huge}, Range(0, 149) + " 250"},
    };
    for (const Case& c : cases) EXPECT_EQ(Codes(form.PortChoices(c.devices)), c.ports) << c.what;
}

TEST(ActionTableChoices, PortNamesOfOutputNumbers) {
    CCache store;
    const Site s = Site::Make(store);
    const COutputForm form(store, s.master);
    struct Case {
        CDWordArray devices;
        int n;
        std::string name;
    };
    // Output numbers count from 0 and names from 1, so 3 is "Output 4". LED devices alone give the
    // LED name, other devices the output name, and a mixture or By Location both, joined by a
    // slash. Number 7 has no LED name, which leaves the part after the slash empty. The name does
    // not depend on the output count: the proximity reader has 4 outputs, yet 6 is named.
    const Case cases[] = {
        {{s.lfm1, s.lfm2}, 3, "Orange LED"},
        {{s.master, s.lfm1}, 3, "Output 4 / Orange LED"},
        {{s.io4, s.master}, 3, "Output 4"},
        {{s.prox}, 6, "Flash Green LED"},
        {{kByLocationId}, 1, "Output 2 / Green LED"},
        {{kByLocationId}, 5, "Output 6 / Flash Red-Green LED"},
        {{s.master, s.lfm1}, 7, "Output 8 / "},
        {{s.lfm1}, 7, ""},
        {{}, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(form.PortName(c.devices, c.n), c.name) << Ids(c.devices) << " " << c.n;
    // Number 0 is the exception: it reads "Output 1" for LED devices and even without devices,
    // where 3 gives an empty name.
    for (const CDWordArray& devices : {CDWordArray{s.lfm1, s.lfm2}, CDWordArray{s.master}, CDWordArray{}})
        EXPECT_EQ(form.PortName(devices, 0), "Output 1");
}

TEST(ActionTableChoices, PortFitsDevices) {
    CCache store;
    const Site s = Site::Make(store);
    const COutputForm form(store, s.master);
    struct Case {
        int port;
        CDWordArray devices;
        bool fits;
    };
    // A numbered port must lie below the smallest output count, so with counts 4 and 2 port 1 fits
    // and port 2 does not. Without devices no count exists and even port 0 is refused, while
    // History and Rule need none. A special port has to suit the whole choice: one proximity
    // reader is enough to rule out the buzzer. The last two cases stand on either side of the cap
    // of 150 outputs.
    const Case cases[] = {
        {OutputPort::kHistory, {}, true},
        {OutputPort::kRule, {}, true},
        {0, {}, false},
        {5, {kByLocationId}, true},
        {1, {s.io4, s.io2}, true},
        {2, {s.io4, s.io2}, false},
        {OutputPort::kNone, {s.io2}, true},  // an empty port reads as 0
        {OutputPort::kBuzzer, {s.io4}, true},
        {OutputPort::kBuzzer, {s.io4, s.prox}, false},
        {OutputPort::kDisplay, {s.rdu}, true},
        {OutputPort::kDisplay, {s.rdu, s.io4}, false},
        {OutputPort::kWiegand, {s.wiegand, s.lfm1}, true},
        {OutputPort::kWiegand, {s.prox}, false},
        {OutputPort::kRule, {s.rule}, true},  // rules are no devices
        {149, {s.huge}, true},
        {150, {s.huge}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(form.PortFitsDevices(c.port, c.devices), c.fits) << c.port << " for " << Ids(c.devices);
}

// The Devices chooser lists the master, its slaves and By Location, each with its record id; a
// rule named like a device does not stand in for it, and a name holding "," stays one entry.
TEST(ActionTableChoices, DevicesAreChosenByRecordId) {
    CCache store;
    Site s = Site::Make(store);
    store.SetString(s.io4, "Name", "IO, Four");
    // This rule shares its name with an I/O unit of the same master, so a lookup by name could
    // pick the wrong record.
    Make(store, Ravik2::RecordType::Trigger, {{"Name", "IO Two"}, {"Master", std::to_string(s.master)}});
    const uint32_t action = MakeAction(store, s.master, {{"Devices", std::to_string(s.io2)}});
    ActionDialog d(store, s.master);
    const int row = d.Add(action);
    d.Show();
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kDevices), "IO Two");
    EXPECT_EQ(Ids(d.Row(row).devices), std::to_string(s.io2));

    // The row must have the focus before the click, because a click on another row only selects
    // it. The point 2 pixels in from the top right corner lies on the marker that opens the
    // editor.
    d.table->SelectAndFocusRow(row);
    const CCellRect cell = d.table->GetCellRect(row, CListCtrlOutputs::kDevices);
    d.table->OnCellClick(row, CListCtrlOutputs::kDevices, cell.right - 2, cell.top + 2, cell);
    auto* list = qobject_cast<CCheckComboBox*>(d.table->GetInPlaceEditor());
    ASSERT_NE(list, nullptr);
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->itemText(i);
    EXPECT_EQ(names, (QStringList{"Reader", "LF One", "LF Two", "Prox", "Display", "Wiegand", "IO, Four",
                                  "IO Two", "IO Huge", "By Location"}));
    // The stored id arrives as a checked entry, so ending the edit keeps IO Two unless it is
    // unchecked.
    EXPECT_EQ(list->GetCheckedIds(), (std::vector<uint32_t>{s.io2}));
    list->SetCheck(6, true);  // "IO, Four"
    // Closing the popup and moving the focus to the table ends the edit; Settle comes before the
    // row is read.
    list->hidePopup();
    d.table->setFocus();
    Settle();
    // IO, Four was checked last but comes first, so the ids do not follow the order of checking.
    EXPECT_EQ(Ids(d.Row(row).devices), Ids({s.io4, s.io2}));
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kDevices), "IO, Four,IO Two");
    // The action started with the default port 0, which both units have, so the wider choice of
    // devices keeps it.
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kPort), "Output 1");

    // By Location excludes the others, whatever text names it.
    d.ChooseDevices(row, {kByLocationId});
    EXPECT_EQ(Ids(d.Row(row).devices), "255");
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kDevices), "By Location");
}

TEST(ActionTableChoices, ChangingDevicesKeepsOrEmptiesThePort) {
    CCache store;
    const Site s = Site::Make(store);
    const uint32_t action = MakeAction(store, s.master, {{"Devices", std::to_string(s.io4)}, {"Port", "3"}});
    ActionDialog d(store, s.master);
    const int row = d.Add(action);
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kPort), "Output 4");
    // Port 3 exists on both LF masters, which have 8 outputs, so the number stays and only its
    // name changes.
    d.ChooseDevices(row, {s.lfm1, s.lfm2});
    EXPECT_EQ(d.Row(row).port, 3);
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kPort), "Orange LED");
    // This unit has outputs 0 and 1 only, so port 3 no longer fits and is emptied instead of moved
    // to another output.
    d.ChooseDevices(row, {s.io2});
    EXPECT_EQ(d.Row(row).port, OutputPort::kNone);
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kPort), "");
}

// History and Feedback empty Devices, Action and Duration and lock the name and duration edits;
// "Show Devices" leaves the port empty.
TEST(ActionTableChoices, HistoryAndFeedbackEmptyTheRow) {
    CCache store;
    const Site s = Site::Make(store);
    ActionDialog d(store, s.master);
    d.Show();
    for (int port : {OutputPort::kHistory, OutputPort::kFeedback}) {
        // MakeAction fills in the master as device, action 255 and duration 5, so the checks below
        // see real values being cleared.
        const int row = d.Add(MakeAction(store, s.master, {}));
        d.Choose(row, CListCtrlOutputs::kPort, port);
        EXPECT_EQ(d.Row(row).port, port);
        EXPECT_TRUE(d.Row(row).devices.empty());
        EXPECT_EQ(d.Row(row).duration, "");
        EXPECT_EQ(d.Row(row).action, OutputAction::kNone);
        // Type returns false when the click opened no editor, which is how the lock shows.
        EXPECT_FALSE(d.Type(row, CListCtrlOutputs::kName, "renamed"));
        EXPECT_FALSE(d.Type(row, CListCtrlOutputs::kDuration, "7"));
        EXPECT_EQ(COutputForm::ActionChoices(port), std::vector<int>{});
    }
    const int row = d.Add(MakeAction(store, s.master, {}));
    // Show Devices is offered for an empty device list, so the devices are cleared first.
    d.ChooseDevices(row, {});
    d.Choose(row, CListCtrlOutputs::kPort, OutputPort::kShowDevices);
    EXPECT_EQ(d.Row(row).port, OutputPort::kNone);
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kPort), "");
}

// The Port chooser's texts and codes over a cell; a chooser with nothing to offer shows 147.
TEST(ActionTableChoices, ChooserTextsAndTheEmptyChooser) {
    CCache store;
    const Site s = Site::Make(store);
    ActionDialog d(store, s.master);
    // The empty fields replace MakeAction's defaults, so the chooser offers what PortChoices gives
    // without devices: 200, 253, 252 and 170, in that order.
    const int row = d.Add(MakeAction(store, s.master, {{"Devices", ""}, {"Port", ""}}));
    d.Show();
    d.table->SelectAndFocusRow(row);
    const CCellRect cell = d.table->GetCellRect(row, CListCtrlOutputs::kPort);
    d.table->OnCellClick(row, CListCtrlOutputs::kPort, cell.right - 2, cell.top + 2, cell);
    auto* list = qobject_cast<CInPlaceList*>(d.table->GetInPlaceEditor());
    ASSERT_NE(list, nullptr);
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i) + "=" + list->itemData(i).toString();
    EXPECT_EQ(texts, (QStringList{"Rule=200", "History=253", "Feedback=252", "Show Devices=170"}));
    // Index 1 is History, code 253.
    list->setCurrentIndex(1);
    list->hidePopup();
    d.table->setFocus();
    Settle();
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kPort), "History");

    // History takes no devices, so the same row now has nothing to list: the click must bring up
    // one message and leave no editor open.
    const CCellRect devices = d.table->GetCellRect(row, CListCtrlOutputs::kDevices);
    d.table->OnCellClick(row, CListCtrlOutputs::kDevices, devices.right - 2, devices.top + 2, devices);
    EXPECT_EQ(d.Boxes(), std::vector<std::string>{"There are no items to dispaly"});
    EXPECT_EQ(d.table->GetInPlaceEditor(), nullptr);
}

}  // namespace
}  // namespace actiontest
