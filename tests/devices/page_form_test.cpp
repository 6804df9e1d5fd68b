// The devices page's form without widgets: the row texts, the fill order, the checks of
// Synchronize, Device Info and the LF id, the context menu's state and Reset's order.
#include <gtest/gtest.h>

#include <set>

#include "comm/notices.h"
#include "devices/devicelistform.h"
#include "devices/devicestext.h"
#include "devices_fixture.h"

namespace devicetest {
namespace {

using namespace Devices;

// No page is opened: the tests call the form's functions directly on records that Make puts in the
// store.
class PageForm : public DeviceFormTest {};

// The bus types show no fewer than six digits: twelve zeros give "000000", and 0000000A1B2C keeps
// one leading zero as "0A1B2C", while the longer 123456789 is shown whole. The reader and the ESPA
// interface show all twelve digits in pairs, and a value of thirteen digits gives an empty text.
TEST_F(PageForm, DeviceIdColumn) {
    const struct {
        const char* type;
        const char* neuron;
        const char* shown;
    } cases[] = {
        {Type::RfSlave, "000000000000", "000000"},
        {Type::RfSlave, "0000000A1B2C", "0A1B2C"},
        {Type::IoUnit, "000123456789", "123456789"},
        {Type::RfReader, "001A2B3C4D5E", "00:1A:2B:3C:4D:5E"},
        {Type::Espa, "0000000000FF", "00:00:00:00:00:FF"},
        {Type::RfReader, "1001A2B3C4D5E", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DeviceIdColumn(c.type, c.neuron), c.shown) << c.neuron;
}

// The slaves are made as first, second, third but expected in reverse, right after their master.
// The ESPA interface has an address of its own, yet it belongs to the last group, not among the
// masters.
TEST_F(PageForm, MasterIpAndFillOrder) {
    const uint32_t reader = Make(Type::RfReader, {{"Name", "R"}, {"IpAdress", "10.0.0.5"}});
    const uint32_t first = Make(Type::RfSlave, {{"Name", "first"}, {"MasterId", std::to_string(reader)}});
    const uint32_t second = Make(Type::RfSlave, {{"Name", "second"}, {"MasterId", std::to_string(reader)}});
    const uint32_t third = Make(Type::RfSlave, {{"Name", "third"}, {"MasterId", std::to_string(reader)}});
    const uint32_t lf = Make(Type::Lf, {{"Name", "LF"}, {"Neuron", "5"}});
    const uint32_t espa = Make(Type::Espa, {{"Name", "E"}, {"IpAdress", "10.0.0.7"}});
    // No record has the id 99999, so this device names a master that can't be found; "none" below
    // names no master at all.
    const uint32_t lost = Make(Type::RfSlave, {{"Name", "lost"}, {"MasterId", "99999"}});
    const uint32_t none = Make(Type::IoUnit, {{"Name", "none"}, {"MasterId", "0"}});
    // Masters with their slaves, the LF devices, then the devices without a stored master (in
    // the order the store gives them; the LF device is not listed twice).
    const std::vector<uint32_t> order = FillOrder(store);
    // Must stop the test on a wrong size: the iterators to begin() + 5 below would otherwise run
    // past the end of a shorter list.
    ASSERT_EQ(order.size(), 8u);
    EXPECT_EQ(std::vector<uint32_t>(order.begin(), order.begin() + 5),
              (std::vector<uint32_t>{reader, third, second, first, lf}));
    // Compared as a set, since the order within this last group is the store's and not a rule of
    // the form.
    EXPECT_EQ(std::set<uint32_t>(order.begin() + 5, order.end()), (std::set<uint32_t>{espa, lost, none}));
    // A MasterId of 0 reads "No Master", but one that points to a missing record leaves the column
    // empty.
    const struct {
        const char* name;
        uint32_t id;
        const char* masterIp;
    } cases[] = {{"a master", reader, "10.0.0.5"},
                 {"its slave", first, "10.0.0.5"},
                 {"an LF device", lf, ""},
                 {"an ESPA interface", espa, "10.0.0.7"},
                 {"a slave of a lost master", lost, ""},
                 {"a slave of master 0", none, "No Master"}};
    for (const auto& c : cases) EXPECT_EQ(ReadDeviceRow(store, c.id).masterIp, c.masterIp) << c.name;
    EXPECT_EQ(ReadDeviceRow(store, first).typeText, "RF Reader Bus");
}

// Each refusal is told by its text id, and 0 means that the synchronisation may start. The row
// "several" also holds an LF device and still expects the text for a multiple selection, so the
// count is checked before the type.
TEST_F(PageForm, SynchronizeRefusals) {
    const uint32_t slave = Make(Type::RfSlave, {{"Name", "S"}});
    const uint32_t lf = Make(Type::Lf, {{"Name", "LF"}});
    const struct {
        const char* name;
        bool busy;
        std::vector<uint32_t> selected;
        bool synchronizing;
        int textId;
    } cases[] = {
        {"busy", true, {slave}, false, IDS_FIRMWARE_BUSY},
        {"none", false, {}, false, IDS_SELECT_DEVICE},
        {"several", false, {slave, lf}, false, IDS_SYNC_MULTIPLE},
        {"id 0", false, {0}, false, IDS_INVALID_DEVICE},
        {"LF", false, {lf}, false, IDS_LF_NO_SYNC},
        {"still synchronising", false, {slave}, true, IDS_STILL_SYNCHRONIZING},
        {"starts", false, {slave}, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckSynchronize(store, c.busy, c.selected, c.synchronizing).textId, c.textId) << c.name;
    // The first step depends on the type: an RduEth begins with its address, an RfSlave directly
    // with its parameters.
    EXPECT_EQ(FirstSyncStep(Type::RduEth), RavikNG::kStepAddress);
    EXPECT_EQ(FirstSyncStep(Type::RfSlave), RavikNG::kStepParametersSent);
    EXPECT_EQ(CheckDeviceInfo({slave, lf}).textId, IDS_INFO_MULTIPLE);
}

// The id of a standalone LF device may not be another record's "Neuron".
TEST_F(PageForm, LFIdOfAnotherRecordIsRefused) {
    Make(Type::Pager, {{"Name", "Pager 5"}, {"Neuron", "5"}});
    const uint32_t lf = Make(Type::Lf, {{"Name", "LF"}, {"Neuron", "6"}});
    // Ids are compared by value, not as text: "05" collides with the stored "5", even though that
    // record is a pager. The 0 stands for a device not stored yet, so no record is exempt.
    const Forms::Refusal refusal = CheckLFNeuron(store, 0, "05");
    EXPECT_EQ(refusal.textId, IDS_DUPLICATE_DEVICE_ID);
    EXPECT_EQ(refusal.text, "Duplicate id, Device Pager 5 already uses this id.");
    // A device may keep its own id: "06" equals the "6" of lf itself, which is left out of the
    // comparison.
    EXPECT_FALSE(CheckLFNeuron(store, lf, "06"));
    EXPECT_FALSE(CheckLFNeuron(store, 0, "07"));
}

TEST_F(PageForm, ContextMenuState) {
    const uint32_t three = Make(Type::IoUnit, {{"OutputCount", "3"}});
    const uint32_t five = Make(Type::IoUnit, {{"OutputCount", "5"}});
    const uint32_t lf = Make(Type::Lf);
    MenuState state = ContextMenuState(store, {three, five}, true);
    EXPECT_TRUE(state.command);
    EXPECT_TRUE(state.reset);
    EXPECT_FALSE(state.addNewDevice);
    // The smallest OutputCount of the selection decides: with 3 and 5, only the first three
    // outputs are offered, as each must exist on every selected device.
    const bool outputs[7] = {true, true, true, false, false, false, false};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(state.outputs[i], outputs[i]) << i;
    // One LF device in the selection is enough to turn off the commands and Reset for the whole of
    // it.
    state = ContextMenuState(store, {three, lf}, true);
    EXPECT_FALSE(state.command);
    EXPECT_FALSE(state.reset);
    state = ContextMenuState(store, {}, false);
    EXPECT_FALSE(state.command);
    EXPECT_FALSE(state.reset);
    EXPECT_TRUE(state.addNewDevice);
    EXPECT_TRUE(state.typeTexts);
}

TEST_F(PageForm, ResetSlavesBeforeMasters) {
    const uint32_t master = Make(Type::RfReader);
    const uint32_t slave = Make(Type::RfSlave, {{"MasterId", std::to_string(master)}});
    const uint32_t lf = Make(Type::Lf);
    std::vector<uint32_t> bus, others;
    // The master is passed first on purpose: the split goes by type, not by the order of
    // selection. Id 0 and the LF device land in neither group, so no reset is sent for them.
    ResetGroups(store, {master, 0, lf, slave}, bus, others);
    EXPECT_EQ(bus, std::vector<uint32_t>{slave});
    EXPECT_EQ(others, std::vector<uint32_t>{master});
}

}  // namespace
}  // namespace devicetest
