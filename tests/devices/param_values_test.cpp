// The device properties dialog refuses on OK what a device cannot take: an address that is not
// four parts of 0 to 255 or that no master can live at, a mask with a gap, an erased or
// half-erased device id, a port above 65535 (or 0 with the event server on), an RSSI filter
// above 255; each refusal names the field, keeps the dialog open with what was typed and puts
// the focus on the field. A master given another master's address asks first.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "controls/maskedit.h"
#include "devices/deviceparamdlg.h"
#include "devices_fixture.h"

namespace devicetest {
namespace {

using namespace Devices;

// Drives the real properties dialog against stored records, from the keys typed to the boxes shown
// and the values left in the store. MakeMaster stores a reader whose values all pass OK, and
// RunModal runs a lambda inside the open dialog that types into a field and clicks OK. After the
// dialog has ended, the test compares the prompter's texts and the dialog's result with what the
// case expects. The prompter and the store are shared by the cases of a test, so texts are cleared
// for each case and the order of cases that write matters.
class ParamValues : public DeviceTest {
protected:
    uint32_t MakeMaster(const char* name = "Gate", const char* ip = "10.77.68.5",
                        const char* neuron = "0012AB34CD56") {
        return Make(Type::RfReader, {{"Name", name},
                                     {"Neuron", neuron},
                                     {"IpAdress", ip},
                                     {"Subnet", "255.255.255.0"},
                                     {"ManualGateway", "1"},
                                     {"Gateway", "10.77.68.1"},
                                     {"EventServer", "1"},
                                     {"EventServerIP", "10.77.68.9"},
                                     {"EventServerPort", "7012"},
                                     {"RSSIThreshold", "40"}});
    }
};

// Erases the masked id from its end, one Backspace a place, as a person does.
void EraseId(QWidget* field, int places) {
    // End is pressed after the focus is set, so the count starts at the last place wherever
    // focusing leaves the cursor.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    for (int i = 0; i < places; ++i) QTest::keyClick(field, Qt::Key_Backspace);
}

// All cases share one record, and an accepted OK writes to it. The accepted cases therefore stand
// last: a blank subnet stored earlier could take away the mask that the broadcast and network
// address cases rely on.
TEST_F(ParamValues, ValuesADeviceCannotTakeAreRefusedOnOk) {
    struct Case {
        const char* name;
        const char* field;  // the field typed into (select all, then typed)
        QString typed;
        const char* box;  // nullptr: accepted
        // Screenshot name, used for refused cases while the dialog is still open; nullptr takes
        // none.
        const char* screen;
    };
    // Numbers are tried on both sides of their limit: RSSI 255 passes and 256 does not, port 65535
    // passes and 70000 does not. The texts starting with "Gate: " carry the record's name, so they
    // depend on MakeMaster's default name.
    const Case cases[] = {
        {"three parts", "ipAddress", "10.77.68",
         "IP Address: please enter four numbers from 0 to 255 separated by dots.",
         "device-properties-refused-ip"},
        {"a part above 255", "ipAddress", "10.1.0.300",
         "IP Address: please enter four numbers from 0 to 255 separated by dots.", nullptr},
        {"subnet of three parts", "subnet", "255.255.0",
         "Subnet Mask: please enter four numbers from 0 to 255 separated by dots.", nullptr},
        {"gateway", "gateway", "10.77.68.",
         "Gateway: please enter four numbers from 0 to 255 separated by dots.", nullptr},
        {"event server", "eventServerIp", "10.77..9",
         "Event Server IP: please enter four numbers from 0 to 255 separated by dots.", nullptr},
        {"port 70000", "eventServerPort", "70000",
         "Event Server Port: please enter a number from 1 to 65535 (0 for none).",
         "device-properties-refused-port"},
        {"rssi 256", "rssiFilter", "256", "RSSI Filter: please enter a number from 0 to 255.",
         "device-properties-refused-rssi"},
        {"broadcast address of the subnet", "ipAddress", "10.77.68.255",
         "IP Address: 10.77.68.255 is a broadcast address: no device can have it.",
         "device-properties-refused-broadcast"},
        {"mask with a gap", "subnet", "255.0.255.0",
         "Subnet Mask: 255.0.255.0 is no subnet mask: its ones must all come first, as in 255.255.255.0.",
         "device-properties-refused-mask"},
        {"port 0 with the event server on", "eventServerPort", "0",
         "Event Server Port: please enter a number from 1 to 65535 while Set Event Server is on.",
         "device-properties-refused-port-none"},
        {"event server at the subnet's broadcast", "eventServerIp", "10.77.68.255",
         "Gate: Event Server IP \"10.77.68.255\" is a broadcast address: no device can be reached at it.",
         "device-properties-refused-event-broadcast"},
        {"event server for all", "eventServerIp", "255.255.255.255",
         "Gate: Event Server IP \"255.255.255.255\" is a broadcast address: no device can be reached at it.",
         nullptr},
        {"event server none", "eventServerIp", "0.0.0.0",
         "Gate: Event Server IP \"0.0.0.0\" is no address: 0.0.0.0 reaches no device.", nullptr},
        {"gateway at the subnet's network address", "gateway", "10.77.68.0",
         "Gate: Gateway \"10.77.68.0\" is the network address of its subnet: no device can be reached at it.",
         nullptr},
        {"gateway at the subnet's broadcast", "gateway", "10.77.68.255",
         "Gate: Gateway \"10.77.68.255\" is a broadcast address: no device can be reached at it.", nullptr},
        {"good event server", "eventServerIp", "10.77.68.9", nullptr, nullptr},
        {"good address", "ipAddress", "10.77.68.7", nullptr, nullptr},
        {"blank subnet", "subnet", "", nullptr, nullptr},
        {"port 65535", "eventServerPort", "65535", nullptr, nullptr},
        {"rssi 255", "rssiFilter", "255", nullptr, nullptr},
    };
    const uint32_t id = MakeMaster();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.Clear();
        // A new dialog loads the stored record again, so a value refused in one case does not
        // reach the next.
        CDeviceParamDlg dialog(Context(), id);
        const int result = RunModal(dialog, [&](QDialog& d) {
            auto* field = Child<QLineEdit>(&d, c.field);
            field->clear();
            TypeText(field, c.typed);
            Child<QPushButton>(&d, "ok")->click();
            // An accepted OK has closed the dialog, so the checks below apply to a refusal.
            if (!c.box) return;
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.focusWidget(), field);
            EXPECT_EQ(field->text(), c.typed);  // what was typed stays to be mended
            if (c.screen) Screenshot(&d, c.screen);
        });
        // The whole list is compared, so a second box after a refusal, or a box on an accepted
        // value, fails the case.
        EXPECT_EQ(prompter.TakeTexts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(result == QDialog::Accepted, c.box == nullptr);
    }
}

// Empty and half-erased ids get the same text. Six Backspaces clear the slave's A1B2C3, while
// eight cannot empty the twelve digits of the master's id.
TEST_F(ParamValues, AnErasedDeviceIdIsRefused) {
    const uint32_t slave =
        Make(Type::RfSlave, {{"Name", "Door"}, {"IsReader", "1"}, {"Neuron", "000000A1B2C3"}});
    const uint32_t master = MakeMaster();
    const struct {
        uint32_t id;
        int places;
        const char* screen;
    } cases[] = {{slave, 6, "device-properties-refused-id"}, {master, 8, nullptr}};
    for (const auto& c : cases) {
        prompter.Clear();
        CDeviceParamDlg dialog(Context(), c.id);
        const int result = RunModal(dialog, [&](QDialog& d) {
            auto* field = Child<CMaskEditCtrl>(&d, "deviceId");
            EraseId(field, c.places);
            // An erased place shows as an underscore; this proves the keys took effect before OK
            // is judged.
            EXPECT_NE(field->text().indexOf('_'), -1) << field->text().toStdString();
            Child<QPushButton>(&d, "ok")->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.focusWidget(), field);
            if (c.screen) Screenshot(&d, c.screen);
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{
                      "The Device ID is empty or incomplete: please enter all of its digits."});
    }
}

TEST_F(ParamValues, AnotherMastersAddressIsAskedFirst) {
    MakeMaster("North", "10.77.68.5");
    const uint32_t id = MakeMaster("South", "10.77.68.6", "0012AB34CD57");
    const std::string question =
        "The master North already has the IP address 10.77.68.5.\n\nDo you want to give this master the same "
        "address?";
    for (const int answer : {Controls::IDNO, Controls::IDYES}) {
        prompter.Clear();
        // The answer is queued before the dialog opens, as the question comes up during the click
        // on OK.
        prompter.QueueAnswer(answer);
        CDeviceParamDlg dialog(Context(), id);
        const int result = RunModal(dialog, [&](QDialog& d) {
            auto* ip = Child<QLineEdit>(&d, "ipAddress");
            ip->clear();
            // Addresses are compared by value: 010 counts as 10 and matches North, and a Yes
            // stores the plain form 10.77.68.5.
            TypeText(ip, "010.77.68.5");  // the same address, written otherwise
            Child<QPushButton>(&d, "ok")->click();
            if (answer == Controls::IDNO) {
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(d.focusWidget(), ip);
            }
        });
        EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{question});
        EXPECT_EQ(result == QDialog::Accepted, answer == Controls::IDYES);
        // No keeps the stored address.
        std::string stored;
        // Read from the store and not from the dialog, to show what OK really wrote.
        store.GetStdString(id, "IpAdress", stored);
        EXPECT_EQ(stored, answer == Controls::IDYES ? "10.77.68.5" : "10.77.68.6");
    }
}

}  // namespace
}  // namespace devicetest
