// The network scan's form without widgets: each reply listed once, the new-only and all modes,
// comments and colours, the checks before a row is checked, and the selection's order.
#include <gtest/gtest.h>

#include <cstring>

#include "devices/devicestext.h"
#include "devices/scanform.h"
#include "devices_fixture.h"

namespace devicetest {
namespace {

using namespace Devices;

class ScanForm : public DeviceFormTest {};

RavikNG::DeviceScanResult Reply(const char* id, const char* type, const char* ip = "10.0.0.20",
                                const char* host = "", const char* version = "4.7", uint32_t local = 0,
                                uint32_t foreign = 0) {
    RavikNG::DeviceScanResult reply;
    std::strncpy(reply.DeviceId, id, 31);
    std::strncpy(reply.DeviceType, type, 31);
    std::strncpy(reply.DeviceIP, ip, 31);
    std::strncpy(reply.HostMAC, host, 31);
    std::strncpy(reply.SoftwareVersion, version, 31);
    reply.LocalProc = local;
    reply.ForeignServer = foreign;
    return reply;
}

TEST_F(ScanForm, CommentsAndColours) {
    Make(Type::RfReader, {{"Name", "Known"}, {"Neuron", "00A1B2C3D4E5"}, {"IpAdress", "10.0.0.5"}});
    const uint32_t white = 0xFFFFFF, red = 0x0000FF, green = 0x76A077, brown = 0x5A6EBE, blue = 0xFF0000;
    const struct {
        const char* name;
        RavikNG::DeviceScanResult reply;
        const char* deviceId;
        const char* address;
        const char* comment;
        ScanColours colours;
    } cases[] = {
        {"loader",
         Reply("00:11:22:33:44:01", Type::RfReader, "10.0.0.21", "", "IAP 1.0"),
         "00:11:22:33:44:01",
         "10.0.0.21",
         "Offline",
         {white, red}},
        {"foreign server",
         Reply("00:11:22:33:44:02", Type::Espa, "10.0.0.22", "", "4.7", 1, 1),
         "00:11:22:33:44:02",
         "10.0.0.22",
         "Registered",
         {white, brown}},
        {"stored",
         Reply("00:A1:B2:C3:D4:E5", Type::RfReader, "10.0.0.5"),
         "00:A1:B2:C3:D4:E5",
         "10.0.0.5",
         "Defined",
         {white, brown}},
        {"local processing",
         Reply("00:11:22:33:44:03", Type::RfReader, "10.0.0.23", "", "4.7", 1),
         "00:11:22:33:44:03",
         "10.0.0.23",
         "LC",
         {blue, white}},
        {"ESPA never LC",
         Reply("00:11:22:33:44:04", Type::Espa, "10.0.0.24", "", "4.7", 1),
         "00:11:22:33:44:04",
         "10.0.0.24",
         "",
         {blue, white}},
        {"slave of a stored master",
         Reply("00:00:00:A1:B2:C3", Type::RfSlave, "10.0.0.30", "00:A1:B2:C3:D4:E5"),
         "A1B2C3",
         "10.0.0.5",
         "",
         {blue, white}},
        {"slave of an unknown master",
         Reply("00:00:00:A1:B2:C4", Type::RfSlave, "10.0.0.31", "00:99:99:99:99:99"),
         "A1B2C4",
         "10.0.0.31",
         "Unknown Master",
         {white, green}},
    };
    CScanForm form(store);
    form.SetShowAll(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(form.Report(c.reply));
        const ScanRow& row = form.Rows().back();
        EXPECT_EQ(row.deviceId, c.deviceId);
        EXPECT_EQ(row.address, c.address);
        EXPECT_EQ(row.comment, c.comment);
        EXPECT_EQ(CScanForm::Colours(row).text, c.colours.text);
        EXPECT_EQ(CScanForm::Colours(row).background, c.colours.background);
    }
    // A stored reader with local processing.
    form.Clear();
    ASSERT_TRUE(form.Report(Reply("00:A1:B2:C3:D4:E5", Type::RfReader, "10.0.0.5", "", "4.7", 1)));
    EXPECT_EQ(form.Rows().back().comment, "Defined\\LC");
}

// A reply the device manager refused (no device can be what it reports) is listed with the
// reason as its comment, in red, and cannot be checked, so it is never added.
TEST_F(ScanForm, ARefusedReplyIsListedWithItsReasonAndCannotBeAdded) {
    RavikNG::DeviceScanResult reply = Reply("00:11:22:33:44:0B", Type::RfReader, "10.0.0.255");
    const char reason[] = "Ravik RF RDR 00:11:22:33:44:0B: IP Address \"10.0.0.255\" is a broadcast address";
    std::strncpy(reply.Refusal, reason, sizeof reply.Refusal - 1);
    CScanForm form(store);
    ASSERT_TRUE(form.Report(reply));
    const ScanRow& row = form.Rows().front();
    EXPECT_EQ(row.comment, reason);
    EXPECT_EQ(CScanForm::Colours(row).background, 0x0000FFu);
    Forms::Refusal refusal;
    EXPECT_FALSE(form.MayCheck(
        row, [](const std::string&) { return true; }, refusal));
    EXPECT_EQ(refusal.text, reason);
}

TEST_F(ScanForm, ListedOnceAndNewOnly) {
    Make(Type::RfReader, {{"Name", "Known"}, {"Neuron", "00A1B2C3D4E5"}});
    CScanForm form(store);
    // Only new devices: the stored reader is left out unless it runs its loader.
    EXPECT_FALSE(form.Report(Reply("00:A1:B2:C3:D4:E5", Type::RfReader)));
    EXPECT_TRUE(form.Report(Reply("00:11:22:33:44:01", Type::RfReader)));
    EXPECT_FALSE(form.Report(Reply("00:11:22:33:44:01", Type::RfReader)));  // the second broadcast
    EXPECT_TRUE(form.Report(Reply("00:00:00:A1:B2:C3", Type::RfSlave)));
    EXPECT_FALSE(form.Report(Reply("A1B2C3", Type::RfSlave)));  // the same slave, written otherwise
    EXPECT_FALSE(form.Report(Reply("00:11:22:33:44:09", "Toaster")));
    EXPECT_TRUE(form.Report(Reply("00:A1:B2:C3:D4:E5", Type::RfReader, "10.0.0.5", "", "IAP")));
    EXPECT_EQ(form.Rows().size(), 3u);
}

// A slave's id that is not clean hexadecimal is listed under the id its row shows, so the same
// answer broadcast again is still dropped.
TEST_F(ScanForm, SlaveWithAnUncleanIdListedOnce) {
    CScanForm form(store);
    for (const char* id : {"00:0C:00:00:.0:21", "0C:00:zz:00:00:22", "00:00:00:00:A1:B2:C3", "-5"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(form.Report(Reply(id, Type::RfSlave)));
        EXPECT_FALSE(form.Report(Reply(id, Type::RfSlave)));
    }
}

TEST_F(ScanForm, ChecksBeforeARowIsChecked) {
    Make(Type::RfReader, {{"Name", "Known"}, {"Neuron", "00A1B2C3D4E5"}});
    CScanForm form(store);
    form.SetShowAll(true);
    form.Report(Reply("00:11:22:33:44:02", Type::Espa, "10.0.0.22", "", "4.7", 0, 1));
    form.Report(Reply("00:A1:B2:C3:D4:E5", Type::RfReader));
    form.Report(Reply("00:11:22:33:44:03", Type::RfReader));
    std::vector<std::string> asked;
    Forms::Refusal refusal;
    const auto answer = [&asked](bool yes) {
        return [&asked, yes](const std::string& question) {
            asked.push_back(question);
            return yes;
        };
    };
    EXPECT_FALSE(form.MayCheck(form.Rows()[0], answer(false), refusal));
    EXPECT_FALSE(refusal);
    EXPECT_TRUE(form.MayCheck(form.Rows()[0], answer(true), refusal));
    EXPECT_EQ(asked.back(),
              "00:11:22:33:44:02 is already registered by another ravik2 software. Are you sure you "
              "want to proceed?");
    EXPECT_FALSE(form.MayCheck(form.Rows()[1], answer(true), refusal));
    EXPECT_EQ(refusal.text, "Duplicate id, Device Known already uses this id.");
    EXPECT_TRUE(form.MayCheck(form.Rows()[2], answer(true), refusal));
    EXPECT_EQ(asked.size(), 2u);
    // An id whose last 8 digits are all F is any device to a master: listed, never added.
    form.Report(Reply("00:01:FF:FF:FF:FF", Type::RfReader));
    form.Report(Reply("FF:FF:FF:FF:FF:FF", Type::RfSlave, "10.0.0.20", "00:11:22:33:44:03"));
    for (size_t row : {3u, 4u}) {
        ASSERT_LT(row, form.Rows().size());
        EXPECT_FALSE(form.MayCheck(form.Rows()[row], answer(true), refusal)) << row;
        EXPECT_EQ(refusal.textId, IDS_DEVICE_ID_ANY) << row;
    }
}

// A slave's row shows the last six digits of its id, but a checked row hands back the id the
// device reported, whole: the record must hold the id the slave's messages carry. Such an id is
// checked whole against the store, and refused when another bus device has its last 24 bits.
TEST_F(ScanForm, SlavesKeepTheIdTheyReported) {
    const uint32_t master = Make(Type::RfReader, {{"Name", "Gate"}, {"Neuron", "0050C2771001"}});
    Make(Type::RfSlave, {{"Name", "Door"}, {"Neuron", "000000771003"}, {"MasterId", std::to_string(master)}});
    CScanForm form(store);
    form.SetShowAll(true);
    form.Report(Reply("00:50:C2:77:10:02", Type::RfSlave, "10.0.0.30", "00:50:C2:77:10:01"));
    form.Report(Reply("00:50:C2:77:10:03", Type::IoUnit, "10.0.0.30", "00:50:C2:77:10:01"));
    ASSERT_EQ(form.Rows().size(), 2u);
    EXPECT_EQ(form.Rows()[0].deviceId, "771002");
    Forms::Refusal refusal;
    EXPECT_TRUE(form.MayCheck(form.Rows()[0], {}, refusal));
    EXPECT_FALSE(form.MayCheck(form.Rows()[1], {}, refusal));
    EXPECT_EQ(
        refusal.text,
        "The device Door already has an id ending in 771003: a master's image knows a device by the last 6 "
        "digits of its id only, so it could not tell the two apart.");
    form.SetChecked(0, true);
    const std::vector<ScanSelection> selection = form.Selection();
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection[0].deviceId, "00:50:C2:77:10:02");
    EXPECT_EQ(selection[0].address, "00:50:C2:77:10:01");
}

TEST_F(ScanForm, SelectionPutsReadersFirst) {
    CScanForm form(store);
    form.Report(Reply("00:00:00:A1:B2:C3", Type::RfSlave, "10.0.0.30", "00:11:22:33:44:01"));
    form.Report(Reply("00:00:00:A1:B2:C4", Type::IoUnit, "10.0.0.31", "00:11:22:33:44:01"));
    form.Report(Reply("00:11:22:33:44:02", Type::Espa, "10.0.0.22"));
    form.Report(Reply("00:11:22:33:44:01", Type::RfReader, "10.0.0.21"));
    for (size_t row = 0; row < 4; ++row) form.SetChecked(row, row != 1);
    const std::vector<ScanSelection> selection = form.Selection();
    ASSERT_EQ(selection.size(), 3u);
    EXPECT_EQ(selection[0].type, Type::RfReader);
    EXPECT_EQ(selection[0].address, "10.0.0.21");
    EXPECT_EQ(selection[1].type, Type::RfSlave);
    EXPECT_EQ(selection[1].deviceId, "00:00:00:A1:B2:C3");
    EXPECT_EQ(selection[1].address, "00:11:22:33:44:01");
    EXPECT_EQ(selection[2].type, Type::Espa);
}

}  // namespace
}  // namespace devicetest
