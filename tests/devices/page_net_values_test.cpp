// What Device Info sends a device: nothing after a refused OK (the store unchanged), exactly the
// typed values after a good one. The good OK's requests arriving show that the refused one sent
// nothing before them: the manager sends in order.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <tuple>

#include "controls/maskedit.h"
#include "page_net_fixture.h"

namespace devicetest {
namespace {

class NetValues : public NetPage {
protected:
    // Types each field's text over what it holds, then presses OK.
    static void TypeAndOk(QDialog& d, std::initializer_list<std::pair<const char*, QString>> fields) {
        for (const auto& [name, text] : fields) {
            auto* field = Child<QLineEdit>(&d, name);
            field->clear();
            TypeText(field, text);
        }
        Child<QPushButton>(&d, "ok")->click();
    }
    // Every received datagram holding none of the parts.
    bool NoneHolds(std::initializer_list<std::string> parts) const {
        for (const std::string& line : sim.Received())
            for (const std::string& part : parts)
                if (line.find(part) != std::string::npos) {
                    ADD_FAILURE() << part << " sent: " << line;
                    return false;
                }
        return true;
    }
};

TEST_F(NetValues, RefusedValuesNeverReachTheMaster) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, true));
        for (const auto& [key, value] : {std::pair{"EventServer", "1"},
                                         {"EventServerIP", "10.1.0.1"},
                                         {"EventServerPort", "7012"},
                                         {"RSSIThreshold", "40"}})
            store.SetString(master, key, value);
        OpenLive();
        Select({master});
        // Each bad value refused in turn; then Cancel.
        OnNextModal([&](QDialog& d) {
            TypeAndOk(d, {{"ipAddress", "10.1.0"}});
            TypeAndOk(d, {{"ipAddress", "10.1.0.300"}});
            TypeAndOk(d, {{"ipAddress", "10.1.0.2"}, {"subnet", "255.255.0"}});
            TypeAndOk(d, {{"subnet", "255.255.255.0"}, {"eventServerPort", "70000"}});
            TypeAndOk(d, {{"eventServerPort", "7013"}, {"rssiFilter", "256"}});
            auto* id = Child<CMaskEditCtrl>(&d, "deviceId");
            id->setFocus();
            QTest::keyClick(id, Qt::Key_End);
            for (int i = 0; i < 8; ++i) QTest::keyClick(id, Qt::Key_Backspace);
            TypeAndOk(d, {{"rssiFilter", "41"}});
            EXPECT_TRUE(d.isVisible());
        });
        page->OnDeviceInfo();
        EXPECT_EQ(prompter.TakeTexts().size(), 6u);
        for (const auto& [key, value] : {std::pair{"IpAdress", "10.1.0.2"},
                                         {"Subnet", ""},
                                         {"EventServerPort", "7012"},
                                         {"RSSIThreshold", "40"},
                                         {"Neuron", "001122334455"}})
            EXPECT_EQ(Field(master, key), value) << key;
        // The good values: stored and sent as typed.
        OnNextModal([&](QDialog& d) {
            TypeAndOk(d, {{"ipAddress", "10.1.0.2"},
                          {"subnet", "255.255.255.0"},
                          {"eventServerPort", "7013"},
                          {"rssiFilter", "41"}});
        });
        page->OnDeviceInfo();
        EXPECT_TRUE(prompter.TakeTexts().empty());
        ASSERT_TRUE(WaitUntil([&] { return !ReceivedWith({R"(["EventServerPort", "7013"])"}).empty(); }));
        const std::string params = ReceivedWith({R"(["EventServerPort", "7013"])"}).back();
        EXPECT_NE(params.find(R"(["RSSIThreshold", "41"])"), std::string::npos) << params;
        const auto addresses = ReceivedWith({R"(["Type", "IPChangeRequest"])"});
        ASSERT_FALSE(addresses.empty());
        EXPECT_NE(addresses.back().find(R"(["NewIP", "10.1.0.2"])"), std::string::npos) << addresses.back();
        EXPECT_NE(addresses.back().find(R"(["NewSubnet", "255.255.255.0"])"), std::string::npos)
            << addresses.back();
        NoneHolds({"10.1.0.0", "10.1.0.255", "255.255.0.0", "70000", R"(["RSSIThreshold", "255"])",
                   R"(["EventServerPort", "4464"])"});
        EXPECT_EQ(Field(master, "EventServerPort"), "7013");
        EXPECT_EQ(Field(master, "RSSIThreshold"), "41");
    });
}

// Ids and addresses no device can have are refused by Device Info and never sent: a broadcast
// or network address, a mask with a gap, no address without DHCP, port 0 with the event server
// on, a slave id of zeros. A good OK afterwards arrives, so nothing refused went before it.
TEST_F(NetValues, IdsAndAddressesNoDeviceCanHaveNeverReachIt) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, true));
        for (const auto& [key, value] : {std::pair{"EventServer", "1"},
                                         {"EventServerIP", "10.1.0.1"},
                                         {"EventServerPort", "7012"},
                                         {"Subnet", "255.255.255.0"}})
            store.SetString(master, key, value);
        OpenLive();
        Select({master});
        OnNextModal([&](QDialog& d) {
            TypeAndOk(d, {{"ipAddress", "10.1.0.255"}});
            TypeAndOk(d, {{"ipAddress", "10.1.0.0"}});
            TypeAndOk(d, {{"ipAddress", "10.1.0.2"}, {"subnet", "255.0.255.0"}});
            TypeAndOk(d, {{"subnet", "255.255.255.0"}, {"ipAddress", "0.0.0.0"}});
            TypeAndOk(d, {{"ipAddress", "10.1.0.2"}, {"eventServerPort", "0"}});
            EXPECT_TRUE(d.isVisible());
        });
        page->OnDeviceInfo();
        EXPECT_EQ(
            prompter.TakeTexts(),
            (std::vector<std::string>{
                "IP Address: 10.1.0.255 is a broadcast address: no device can have it.",
                "IP Address: 10.1.0.0 is the network address of its subnet: no device can have it.",
                "Subnet Mask: 255.0.255.0 is no subnet mask: its ones must all come first, as in "
                "255.255.255.0.",
                "IP Address: a master without DHCP needs an address of its own: please enter it, or tick "
                "DHCP.",
                "Event Server Port: please enter a number from 1 to 65535 while Set Event Server is on."}));
        Select({slave});
        OnNextModal([&](QDialog& d) {
            auto* id = Child<CMaskEditCtrl>(&d, "deviceId");
            id->setFocus();
            QTest::keyClick(id, Qt::Key_Home);
            TypeText(id, "000000");
            EXPECT_EQ(id->text(), "000000");
            Child<QPushButton>(&d, "ok")->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.focusWidget(), id);
        });
        page->OnDeviceInfo();
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{
                      "The Device ID is empty or incomplete: please enter all of its digits."});
        for (const auto& [id, key, value] : {std::tuple{master, "IpAdress", "10.1.0.2"},
                                             {master, "Subnet", "255.255.255.0"},
                                             {master, "EventServerPort", "7012"},
                                             {slave, "Neuron", "000000A1B2C3"}})
            EXPECT_EQ(Field(id, key), value) << key;
        // A good OK on the master: its address change and parameters arrive.
        Select({master});
        OnNextModal([&](QDialog& d) { TypeAndOk(d, {{"eventServerPort", "7013"}}); });
        page->OnDeviceInfo();
        ASSERT_TRUE(WaitUntil([&] { return !ReceivedWith({R"(["EventServerPort", "7013"])"}).empty(); }));
        NoneHolds({"10.1.0.255", R"("10.1.0.0")", "255.0.255.0", R"(["NewIP", "0.0.0.0"])",
                   R"(["EventServerPort", "0"])", "00:00:00:00:00:00"});
    });
}

// Values past their limits already in the store (an older version, a hand edit, an import) are
// never sent: the master's event server port and a display line with markup fail their step
// (the master's after its address step went through), and once mended they arrive.
TEST_F(NetValues, StoredValuesPastTheirLimitsNeverReachTheDevices) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, true));
        const uint32_t rdu = Make(Type::Rdu, {{"Name", "Display"},
                                              {"Neuron", "000000A1B2C9"},
                                              {"MasterId", std::to_string(master)},
                                              {"StartupText", "Tom & Jerry\n<b>"}});
        manager.CreateDevice(rdu, 0);
        for (const auto& [key, value] :
             {std::pair{"EventServer", "1"}, {"EventServerIP", "10.1.0.1"}, {"EventServerPort", "70000"}})
            store.SetString(master, key, value);
        manager.ReloadDevice(master);
        OpenLive();
        const std::string failures[] = {
            std::to_string(master) +
                " step 5: Master: Event Server Port \"70000\" is not a whole number from 1 to "
                "65535.",
            std::to_string(rdu) +
                " step 5: Display: StartupText \"Tom & Jerry\\x0A<b>\" holds a character the "
                "device cannot take: &."};
        manager.SyncDevice(master, RavikNG::kStepAddress);
        manager.SyncDevice(rdu, RavikNG::kStepParametersSent);
        for (const std::string& failure : failures)
            ASSERT_TRUE(WaitUntil([&] {
                return std::find(sink.failedSteps.begin(), sink.failedSteps.end(), failure) !=
                       sink.failedSteps.end();
            })) << failure;
        store.SetString(master, "EventServerPort", "7013");
        store.SetStdString(rdu, "StartupText", "Tom and Jerry\n");
        manager.ReloadDevice(master);
        manager.SyncDevice(master, RavikNG::kStepAddress);
        manager.SyncDevice(rdu, RavikNG::kStepParametersSent);
        ASSERT_TRUE(WaitUntil([&] { return !ReceivedWith({R"(["EventServerPort", "7013"])"}).empty(); }));
        ASSERT_TRUE(WaitUntil([&] { return !ReceivedWith({R"(["RduLine1", "Tom and Jerry"])"}).empty(); }));
        NoneHolds({"70000", R"(["EventServerPort", "4464"])", "Tom &", "<b>"});
    });
}

// A display's lines holding '<', '>' or '&' are refused in the message dialog: the store keeps
// its lines and the display gets them, never the refused text.
TEST_F(NetValues, DisplayLinesWithMarkupNeverReachTheDisplay) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, true));
        const uint32_t rdu =
            Make(Type::Rdu,
                 {{"Name", "Display"}, {"Neuron", "000000A1B2C9"}, {"MasterId", std::to_string(master)}});
        store.SetStdString(rdu, "StartupText", "Welcome\n\n\n");
        manager.CreateDevice(rdu, 0);
        OpenLive();
        Select({rdu});
        std::vector<std::string> boxes;
        OnNextModal([&](QDialog& d) {
            OnNextModal([&](QDialog& message) {
                for (const QString& typed : {QString("Tom & Jerry <2>"), QString("a</RduLine3><X>1")}) {
                    auto* line = Child<QLineEdit>(&message, "line3");
                    line->clear();
                    TypeText(line, typed);
                    Child<QPushButton>(&message, "ok")->click();
                    EXPECT_TRUE(message.isVisible());
                    EXPECT_EQ(message.focusWidget(), line);
                    EXPECT_EQ(line->text(), typed);
                }
                Screenshot(&message, "rdu-message-refused-markup");
                auto* line = Child<QLineEdit>(&message, "line3");
                line->clear();
                TypeText(line, QString::fromUtf8("Caf\u00e9 & more").remove('&'));
                Child<QPushButton>(&message, "ok")->click();
            });
            Child<QPushButton>(&d, "setDefaultMessage")->click();
            boxes = prompter.TakeTexts();
            Child<QPushButton>(&d, "ok")->click();
        });
        page->OnDeviceInfo();
        const std::string refused = "Line 3: the characters <, > and & cannot be sent to the display.";
        EXPECT_EQ(boxes, (std::vector<std::string>{refused, refused}));
        EXPECT_EQ(Field(rdu, "StartupText"), "Welcome\n\nCaf\xe9  more\n");
        ASSERT_TRUE(WaitUntil([&] { return !ReceivedWith({"RduLine3"}).empty(); }));
        const std::string lines = ReceivedWith({"RduLine3"}).back();
        EXPECT_NE(lines.find(R"(["RduLine1", "Welcome"])"), std::string::npos) << lines;
        NoneHolds({"Jerry", "<X>"});
    });
}

}  // namespace
}  // namespace devicetest
