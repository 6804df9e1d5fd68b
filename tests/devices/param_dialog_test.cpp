// The device properties dialog offscreen: the type's controls, opening and results, the OK
// checks with their boxes and focus, the master list, DHCP and Edit Gateway, and its names on
// the accessibility bus.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "controls/maskedit.h"
#include "devices/deviceparamdlg.h"
#include "param_cases.h"
#include "support/store_reader.h"

namespace devicetest {
namespace {

using namespace Devices;

class ParamDialog : public DeviceTest {
protected:
    // What OK stored under a key of the dialog's record.
    std::string Stored(uint32_t id, const char* key) {
        std::string value;
        store.GetStdString(id, key, value);
        return value;
    }
};

QString Shown(QDialog& dialog, const std::string& name) {
    QWidget* widget = Child<QWidget>(&dialog, name.c_str());
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    return QStringLiteral("(no text)");
}

bool Visible(QDialog& dialog, const char* name) {
    return Child<QWidget>(&dialog, name)->isVisible();
}

TEST_F(ParamDialog, EachTypeShowsItsControls) {
    for (const ViewCase& c : ViewCases()) {
        SCOPED_TRACE(c.name);
        const uint32_t id = Make(c.type, {{"Name", "D"}, {"IsReader", c.isReader}});
        CDeviceParamDlg dialog(Context(), id);
        RunModal(dialog, [&](QDialog& d) {
            EXPECT_EQ(Visible(d, "rssiFilter"), c.rssi);
            EXPECT_EQ(Visible(d, "buzzerStyle"), c.buzzer);
            EXPECT_EQ(Visible(d, "sensitivity"), c.sensitivity);
            EXPECT_EQ(Visible(d, "readerGroup"), c.readerGroup);
            EXPECT_EQ(Visible(d, "enableLongRead"), c.longRead);
            EXPECT_EQ(Visible(d, "longReadDuration"), c.longRead);
            for (const char* name : {"ipGroup", "dhcp", "ipAddress", "subnet", "gateway", "editGateway"})
                EXPECT_EQ(Visible(d, name), c.ipGroup) << name;
            for (const char* name : {"eventServerGroup", "eventServer", "eventServerIp", "eventServerPort"})
                EXPECT_EQ(Visible(d, name), c.eventServerGroup) << name;
            for (const char* name : {"master", "noAnswer", "crcErrors"})
                EXPECT_EQ(Visible(d, name), c.masterList) << name;
            EXPECT_EQ(Child<QWidget>(&d, "enableInputs")->isEnabled(), c.inputEnableEnabled);
            EXPECT_EQ(Child<QWidget>(&d, "eventServerIp")->isEnabled(), c.eventServerIpEnabled);
            auto* button = Child<QPushButton>(&d, "setDefaultMessage");
            EXPECT_EQ(button->isVisible(), c.defaultMessage != nullptr);
            if (c.defaultMessage) {
                EXPECT_EQ(button->text().toStdString(), c.defaultMessage);
            }
            // Every label comes and goes with the control it names.
            for (QLabel* label : d.findChildren<QLabel*>()) {
                if (label->buddy()) {
                    EXPECT_EQ(label->isVisible(), label->buddy()->isVisible()) << label->text().toStdString();
                }
            }
        });
    }
}

TEST_F(ParamDialog, OpeningAndResults) {
    for (const OpenCase& c : OpenCases()) {
        SCOPED_TRACE(c.name);
        const uint32_t id = MakeCase(make, c);
        CDeviceParamDlg dialog(Context(), id);
        const int result = RunModal(dialog, [&](QDialog& d) {
            EXPECT_EQ(Shown(d, "deviceId").toStdString(), c.shownId);
            for (const auto& [name, text] : c.shown) EXPECT_EQ(Shown(d, name).toStdString(), text) << name;
            Child<QPushButton>(&d, "ok")->click();
        });
        ASSERT_EQ(result, QDialog::Accepted);
        for (const auto& [key, value] : c.results) {
            // The store pads a "Neuron" to 12 places.
            const size_t pad = key == "Neuron" && value.size() < 12 ? 12 - value.size() : 0;
            EXPECT_EQ(Stored(id, key.c_str()), std::string(pad, '0') + value) << key;
        }
    }
    EXPECT_TRUE(prompter.Calls().empty());
}

void Paste(QLineEdit* field, const QString& text) {
    field->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keySequence(field, QKeySequence::Paste);
}

TEST_F(ParamDialog, OkChecksWithBoxesAndFocus) {
    struct Case {
        const char* name;
        QString typedName;  // typed over the name
        QString rssi;       // pasted into the RSSI field (typed when it starts with '#')
        bool accepted;
        std::vector<std::string> boxes;
        const char* focus;
        std::string storedName;
    };
    const std::string empty = "Name can not be empty", invalid = "Invalid character in name",
                      number = "Please enter a whole number from 0 to 4294967295.";
    const Case cases[] = {
        {"plain name", "Door 1", "7", true, {}, nullptr, "Door 1"},
        {"comma", "Door,1", "7", false, {invalid}, "name", ""},
        {"colon", "Door:1", "7", false, {invalid}, "name", ""},
        {"erased", "", "7", false, {empty}, "name", ""},
        {"omega not taken", QString::fromUtf8("Door \u03a9"), "7", true, {}, nullptr, "Door "},
        {"typed x5 keeps the digit", "Door", "#x5", true, {}, nullptr, "Door"},
        {"rssi 0", "Door", "0", true, {}, nullptr, "Door"},
        {"pasted x5 ignored", "Door", "x5", false, {}, nullptr, ""},
        {"pasted -3 ignored", "Door", "-3", false, {}, nullptr, ""},
        {"emptied rssi refused", "Door", "", false, {number}, "rssiFilter", ""},
    };
    const uint32_t id =
        Make(Type::RfReader,
             {{"Name", "Gate"}, {"Neuron", "0012AB34CD56"}, {"UseDhcp", "1"}, {"RSSIThreshold", "9"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.Clear();
        const std::string before = Stored(id, "Name");
        CDeviceParamDlg dialog(Context(), id);
        std::string focus;
        const int result = RunModal(dialog, [&](QDialog& d) {
            auto* name = Child<QLineEdit>(&d, "name");
            name->clear();
            TypeText(name, c.typedName);
            auto* rssi = Child<QLineEdit>(&d, "rssiFilter");
            if (c.rssi.startsWith('#')) {
                rssi->clear();
                TypeText(rssi, c.rssi.mid(1));
            } else {
                Paste(rssi, c.rssi);
                EXPECT_EQ(rssi->text(), c.rssi);
            }
            Child<QPushButton>(&d, "ok")->click();
            if (d.isVisible() && d.focusWidget()) focus = d.focusWidget()->objectName().toStdString();
        });
        EXPECT_EQ(result == QDialog::Accepted, c.accepted);
        EXPECT_EQ(prompter.TakeTexts(), c.boxes);
        if (c.focus) {
            EXPECT_EQ(focus, c.focus);
        }
        // A refused OK writes nothing.
        EXPECT_EQ(Stored(id, "Name"), c.accepted ? c.storedName : before);
    }
}

TEST_F(ParamDialog, DuplicateIdIsShownAndOkCompletes) {
    Make(Type::RfSlave, {{"Name", "Other"}, {"Neuron", "000000A1B2C3"}});
    const uint32_t id =
        Make(Type::RfSlave, {{"Name", "Mine"}, {"IsReader", "1"}, {"Neuron", "000000000001"}});
    CDeviceParamDlg dialog(Context(), id);
    const int result = RunModal(dialog, [&](QDialog& d) {
        Child<QLineEdit>(&d, "deviceId")->setFocus();
        auto* field = Child<CMaskEditCtrl>(&d, "deviceId");
        field->SetMaskedText("A1B2C3");
        Child<QPushButton>(&d, "ok")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{
                  "Duplicate neuron id, badge Other already uses this neuron.\n\nItem was deleted"});
    // As the notice says, the store keeps no id another record holds.
    EXPECT_EQ(Stored(id, "Neuron"), "000000000001");
}

// A freshly scanned ESPA interface shows its event server ticked with port 0: renamed, OK takes
// it and leaves its event server unset. A reader whose event server is on needs a port: OK names
// the field and puts the focus on it.
TEST_F(ParamDialog, ScannedEspaIsRenamedWithoutAPort) {
    const uint32_t espa = Make(
        Type::Espa,
        {{"Name", "[000A0B00000E]"}, {"Neuron", "000A0B00000E"}, {"IpAdress", "10.0.0.7"}, {"UseDhcp", "0"}});
    const uint32_t reader = Make(Type::RfReader, {{"Name", "Gate"},
                                                  {"Neuron", "0012AB34CD56"},
                                                  {"UseDhcp", "1"},
                                                  {"EventServer", "1"},
                                                  {"EventServerIP", "10.0.0.9"}});
    const struct {
        uint32_t id;
        bool accepted;
        std::vector<std::string> boxes;
    } cases[] = {
        {espa, true, {}},
        {reader,
         false,
         {"Event Server Port: please enter a number from 1 to 65535 while Set Event Server is on."}}};
    for (const auto& c : cases) {
        prompter.Clear();
        CDeviceParamDlg dialog(Context(), c.id);
        std::string focus;
        const int result = RunModal(dialog, [&](QDialog& d) {
            EXPECT_TRUE(Child<QCheckBox>(&d, "eventServer")->isChecked());
            EXPECT_EQ(Shown(d, "eventServerPort"), "0");
            auto* name = Child<QLineEdit>(&d, "name");
            name->clear();
            TypeText(name, QStringLiteral("Paging"));
            Child<QPushButton>(&d, "ok")->click();
            if (d.isVisible() && d.focusWidget()) focus = d.focusWidget()->objectName().toStdString();
        });
        EXPECT_EQ(result == QDialog::Accepted, c.accepted);
        EXPECT_EQ(prompter.TakeTexts(), c.boxes);
        if (c.accepted) {
            EXPECT_EQ(Stored(c.id, "Name"), "Paging");
            EXPECT_EQ(Stored(c.id, "EventServer"), "0");
            EXPECT_EQ(Stored(c.id, "EventServerPort"), "0");
        } else {
            EXPECT_EQ(focus, "eventServerPort");
            EXPECT_EQ(Stored(c.id, "Name"), "Gate");
        }
    }
}

// A name longer than the field holds (32767 characters) is shown cut; OK without a change keeps
// it whole.
TEST_F(ParamDialog, OkKeepsANameLongerThanTheFieldWhole) {
    const std::string longName(40000, 'd');
    const uint32_t id =
        Make(Type::RfSlave, {{"Name", longName}, {"IsReader", "1"}, {"Neuron", "000000000001"}});
    CDeviceParamDlg dialog(Context(), id);
    int shown = 0;
    const int result = RunModal(dialog, [&](QDialog& d) {
        shown = static_cast<int>(Child<QLineEdit>(&d, "name")->text().size());
        Child<QPushButton>(&d, "ok")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(shown, 32767);
    EXPECT_EQ(Stored(id, "Name"), longName);
}

TEST_F(ParamDialog, MasterListOfASlave) {
    const uint32_t first = Make(Type::RfReader, {{"Name", "First"}});
    const uint32_t second = Make(Type::RfReader, {{"Name", "Second"}});
    const uint32_t slave = Make(
        Type::RfSlave,
        {{"Name", "S"}, {"IsReader", "1"}, {"Neuron", "000000A1B2C3"}, {"MasterId", std::to_string(first)}});
    const auto storedMaster = [this, slave] {
        return testsupport::ReadSavedStore(store)[std::to_string(slave)]["MasterId"];
    };
    // Another master chosen, then OK refused: nothing is written, the choice stays open.
    CDeviceParamDlg refused(Context(), slave);
    RunModal(refused, [&](QDialog& d) {
        auto* list = Child<QComboBox>(&d, "master");
        EXPECT_EQ(list->currentText(), "First");
        EXPECT_FALSE(list->isEnabled());
        // A double-click over the disabled list reaches the dialog, which enables the list.
        QTest::mouseDClick(list, Qt::LeftButton, {}, list->rect().center());
        EXPECT_TRUE(list->isEnabled());
        list->setCurrentIndex(1);
        Child<QLineEdit>(&d, "rssiFilter")->clear();
        Child<QPushButton>(&d, "ok")->click();
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_EQ(storedMaster(), std::to_string(first));
    prompter.Clear();
    // The same choice with OK passing: the new master is stored.
    CDeviceParamDlg dialog(Context(), slave);
    const int result = RunModal(dialog, [&](QDialog& d) {
        auto* list = Child<QComboBox>(&d, "master");
        QTest::mouseDClick(&d, Qt::LeftButton, {}, list->geometry().center());
        EXPECT_TRUE(list->isEnabled());
        list->setCurrentIndex(1);
        Screenshot(&d, "device-properties-slave");
        Child<QPushButton>(&d, "ok")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(storedMaster(), std::to_string(second));
}

TEST_F(ParamDialog, DhcpAndEditGatewayFollowEachOther) {
    const uint32_t id = Make(Type::RfReader, {{"Name", "Gate"},
                                              {"Neuron", "0012AB34CD56"},
                                              {"IpAdress", "10.0.0.5"},
                                              {"Gateway", "10.0.0.1"},
                                              {"ManualGateway", "1"}});
    CDeviceParamDlg dialog(Context(), id);
    RunModal(dialog, [&](QDialog& d) {
        auto* dhcp = Child<QCheckBox>(&d, "dhcp");
        auto* editGateway = Child<QCheckBox>(&d, "editGateway");
        auto* gateway = Child<QLineEdit>(&d, "gateway");
        auto* ip = Child<QLineEdit>(&d, "ipAddress");
        EXPECT_TRUE(gateway->isEnabled());
        dhcp->click();
        EXPECT_FALSE(editGateway->isChecked());
        EXPECT_FALSE(gateway->isEnabled());
        EXPECT_FALSE(ip->isEnabled());
        EXPECT_FALSE(Child<QLineEdit>(&d, "subnet")->isEnabled());
        dhcp->click();
        EXPECT_TRUE(editGateway->isChecked());
        EXPECT_TRUE(gateway->isEnabled());
        EXPECT_TRUE(ip->isEnabled());
        // Enable Inputs enables Set Inputs Name.
        auto* inputs = Child<QCheckBox>(&d, "enableInputs");
        auto* setInputs = Child<QPushButton>(&d, "setInputsName");
        EXPECT_FALSE(setInputs->isEnabled());
        inputs->click();
        EXPECT_TRUE(setInputs->isEnabled());
        editGateway->click();  // DHCP off: the gateway is cleared
        EXPECT_FALSE(gateway->isEnabled());
        EXPECT_EQ(gateway->text(), "");
        Child<QPushButton>(&d, "ok")->click();
    });
    EXPECT_EQ(Stored(id, "Gateway"), "");
    EXPECT_EQ(Stored(id, "ManualGateway"), "0");
    EXPECT_EQ(Stored(id, "InputEnable"), "1");

    // Enable Long Read enables the duration list of a proximity reader.
    const uint32_t proximity =
        Make(Type::Proximity, {{"Name", "P"}, {"IsReader", "1"}, {"Neuron", "000000A1B2C5"}});
    CDeviceParamDlg reader(Context(), proximity);
    RunModal(reader, [&](QDialog& d) {
        auto* duration = Child<QComboBox>(&d, "longReadDuration");
        EXPECT_FALSE(duration->isEnabled());
        Child<QCheckBox>(&d, "enableLongRead")->click();
        EXPECT_TRUE(duration->isEnabled());
        duration->setCurrentIndex(0);
        Child<QPushButton>(&d, "ok")->click();
    });
    EXPECT_EQ(Stored(proximity, "LongRead"), "3");
    EXPECT_EQ(Stored(proximity, "EnableLongRead"), "1");
}

TEST_F(ParamDialog, AccessibleNamesAndScreens) {
    const uint32_t reader = Make(Type::RfReader, {{"Name", "Gate"},
                                                  {"Neuron", "0012AB34CD56"},
                                                  {"IpAdress", "10.0.0.5"},
                                                  {"Subnet", "255.255.255.0"},
                                                  {"EventServer", "1"},
                                                  {"EventServerIP", "10.0.0.9"},
                                                  {"EventServerPort", "7012"},
                                                  {"InputEnable", "1"},
                                                  {"SoftwareVersion", "4.7"}});
    const uint32_t espa = Make(Type::Espa, {{"Name", "Paging"}, {"IpAdress", "10.0.0.7"}});
    const uint32_t rdu = Make(Type::Rdu, {{"Name", "Display"}, {"IsReader", "0"}});
    const struct {
        uint32_t id;
        const char* screen;
    } screens[] = {{reader, "device-properties-rf-reader"},
                   {espa, "device-properties-espa"},
                   {rdu, "device-properties-rdu"}};
    for (const auto& s : screens) {
        CDeviceParamDlg dialog(Context(), s.id);
        RunModal(dialog, [&](QDialog& d) { Screenshot(&d, s.screen); });
    }
    CDeviceParamDlg dialog(Context(), reader);
    RunModal(dialog, [&](QDialog& d) {
        const std::map<std::string, std::string> names = {{"name", "Name"},
                                                          {"deviceId", "Device ID"},
                                                          {"voltage", "Voltage"},
                                                          {"softwareVersion", "Software Vesrion "},
                                                          {"rssiFilter", "RSSI Filter"},
                                                          {"buzzerStyle", "Buzzer Style"},
                                                          {"enableInputs", "Enable Inputs"},
                                                          {"setInputsName", "Set Inputs Name"},
                                                          {"dhcp", "DHCP"},
                                                          {"ipAddress", "IP Address"},
                                                          {"subnet", "Subnet Mask"},
                                                          {"gateway", "Gateway"},
                                                          {"editGateway", "Edit Gateway"},
                                                          {"eventServer", "Set Event Server"},
                                                          {"eventServerIp", "Event Server IP"},
                                                          {"eventServerPort", "Event Server Port"},
                                                          {"ok", "OK"},
                                                          {"cancel", "Cancel"}};
        for (const auto& [object, name] : names)
            EXPECT_EQ(AccessibleName(Child<QWidget>(&d, object.c_str())).toStdString(), name) << object;
        // Every control a person can reach has a name and an object name.
        for (QWidget* w : d.findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus && w->isVisible() &&
                qobject_cast<QLineEdit*>(w->parentWidget()) == nullptr &&
                qobject_cast<QComboBox*>(w->parentWidget()) == nullptr) {
                EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
                EXPECT_FALSE(AccessibleName(w).isEmpty()) << w->objectName().toStdString();
                EXPECT_FALSE(AccessibleName(w).contains('\n')) << w->objectName().toStdString();
            }
        // The fields the device reports are read out as read-only text, not as fields to type in.
        for (const char* shown : {"voltage", "softwareVersion"}) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Child<QWidget>(&d, shown));
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(field->state().readOnly) << shown;
            EXPECT_FALSE(field->state().editable) << shown;
            EXPECT_EQ(field->role(), QAccessible::StaticText) << shown;
        }
        EXPECT_EQ(d.focusWidget(), Child<QWidget>(&d, "name"));
    });
}

}  // namespace
}  // namespace devicetest
