// New devices chosen on the devices page become records, device objects and a first
// synchronisation step, which the simulator sees on the wire; the devices and rules pages hear
// of each record before the request returns.
#include "core/storenames.h"
#include "device_network.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

NewDeviceRecord Record(const char* device, const char* master, const char* type, const char* name = "",
                       const char* ip = "10.1.0.9") {
    NewDeviceRecord record;
    std::snprintf(record.deviceNeuron, sizeof record.deviceNeuron, "%s", device);
    std::snprintf(record.masterNeuron, sizeof record.masterNeuron, "%s", master);
    std::snprintf(record.deviceType, sizeof record.deviceType, "%s", type);
    std::snprintf(record.name, sizeof record.name, "%s", name);
    std::snprintf(record.ipAddress, sizeof record.ipAddress, "%s", ip);
    return record;
}

class NewDevice : public ShellTest {
protected:
    std::string Field(uint32_t id, const char* key) {
        std::string value;
        store.GetStdString(id, key, value);
        return value;
    }
    size_t DeviceCount() {
        CDWordArray ids;
        store.GetIdsOfType("NGDevice", ids);
        return ids.size();
    }
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(network.Start());
        CDeviceNetwork::MakeInstallation(store, master);
        OpenSheet([&](CLCPropertySheet& s) {
            AddTestPage(s, kDevicesPageIndex, "devices");
            AddTestPage(s, kRulesPageIndex, "rules");
        });
        LogIn(0, "]`");
        ASSERT_TRUE(Start().IsLoggedIn());
        QTest::mouseClick(sheet->GetNavigation()->PageButton(kDevicesPageIndex), Qt::LeftButton);
        QTest::mouseClick(sheet->GetNavigation()->PageButton(kRulesPageIndex), Qt::LeftButton);
        journal.clear();
    }
    // Whether the simulator received a request of the type that names the device.
    bool OnTheWire(const std::string& type, const std::string& device) {
        return WaitUntil([&] {
            for (const auto& line : network.sim.Received())
                if (line.find("[\"Type\", \"" + type + "\"]") != std::string::npos &&
                    line.find("\"" + device + "\"]") != std::string::npos)
                    return true;
            return false;
        });
    }
    static std::string List(const char* page, uint32_t id) {
        return std::string(page) + " list " + std::to_string(id) + " 0";
    }

    CDeviceNetwork network;
    uint32_t master = 0;
};

// A slave under a known master, one under a master not in the store yet, an ESPA interface.
TEST_F(NewDevice, MastersAndSlaves) {
    const std::string slaveText = Ravik2::GetDeviceTypeText("Ravik RF Slave");
    const std::string rfText = Ravik2::GetDeviceTypeText("Ravik RF RDR");

    sheet->OnAddNewDevice(Record("00:11:22:33:44:77", kMasterMac, "Ravik RF Slave"));
    const uint32_t slave = store.FindByNeuron(0x001122334477);
    ASSERT_NE(slave, 0u);
    EXPECT_EQ(Field(slave, "MasterId"), std::to_string(master));
    EXPECT_EQ(Field(slave, "Name"), slaveText + " [1122334477]");
    EXPECT_EQ(journal, (std::vector<std::string>{List("devices", slave), List("rules", slave)}));
    EXPECT_TRUE(manager.DeviceExists(slave));
    EXPECT_TRUE(OnTheWire("SetParams", "00:11:22:33:44:77"));  // step 5

    journal.clear();
    sheet->OnAddNewDevice(Record("00:11:22:33:55:01", "00:11:22:33:55:00", "Ravik RF Slave"));
    const uint32_t newMaster = store.FindByNeuron(0x001122335500);
    const uint32_t newSlave = store.FindByNeuron(0x001122335501);
    ASSERT_NE(newMaster, 0u);
    ASSERT_GT(newSlave, newMaster);
    EXPECT_TRUE(store.IsProgramId(newMaster, "Ravik RF RDR"));
    EXPECT_EQ(Field(newMaster, "Name"), rfText + " [335500]");
    EXPECT_EQ(Field(newMaster, "IpAdress"), "");  // DHCP is on
    EXPECT_EQ(Field(newSlave, "MasterId"), std::to_string(newMaster));
    EXPECT_EQ(journal, (std::vector<std::string>{List("devices", newMaster), List("rules", newMaster),
                                                 List("devices", newSlave), List("rules", newSlave)}));
    EXPECT_TRUE(OnTheWire("IPChangeRequest", "00:11:22:33:55:00"));  // step 4

    journal.clear();
    sheet->OnAddNewDevice(Record("00:11:22:00:0A:0B", "", "ravik espa"));
    const uint32_t espa = store.FindByNeuron(0x001122000A0B);
    ASSERT_NE(espa, 0u);
    EXPECT_TRUE(store.IsProgramId(espa, "Ravik ESPA"));
    EXPECT_EQ(Field(espa, "Name"), Ravik2::GetDeviceTypeText("Ravik ESPA") + " [A0B]");
    EXPECT_EQ(Field(espa, "UseDhcp"), "1");
    EXPECT_EQ(Field(espa, "IpAdress"), "");
    EXPECT_EQ(journal, std::vector<std::string>{List("devices", espa)});
    EXPECT_TRUE(OnTheWire("IPChangeRequest", "00:11:22:00:0A:0B"));
}

// Names and refusals: the zero id twice (no duplicate, named by record id), a typed name with
// '%' kept, a held id refused with its log line, a text that is no hexadecimal address.
TEST_F(NewDevice, NamesAndRefusals) {
    CDWordArray before;
    store.GetIdsOfType("NGDevice", before);
    const std::string slaveText = Ravik2::GetDeviceTypeText("Ravik RF Slave");

    for (int i = 0; i < 2; ++i)
        sheet->OnAddNewDevice(Record("00:00:00:00:00:00", kMasterMac, "Ravik RF Slave"));
    CDWordArray after;
    store.GetIdsOfType("NGDevice", after);
    ASSERT_EQ(after.size(), before.size() + 2);
    for (size_t i = before.size(); i < after.size(); ++i)
        EXPECT_EQ(Field(after[i], "Name"), slaveText + " [" + std::to_string(after[i]) + "]");

    sheet->OnAddNewDevice(Record("001122334478", kMasterMac, "Ravik RF Slave", "Door %d %s 100%"));
    EXPECT_EQ(Field(store.FindByNeuron(0x001122334478), "Name"), "Door %d %s 100%");

    journal.clear();
    const uint32_t held = store.FindByNeuron(0x001122334466);
    for (const char* device : {kSlaveMac, "hello", "00:11:22:33:44"}) {
        sheet->OnAddNewDevice(Record(device, kMasterMac, "Ravik RF Slave"));
    }
    EXPECT_EQ(DeviceCount(), before.size() + 3);
    EXPECT_TRUE(journal.empty());
    EXPECT_NE(ReadBytes(scratch / "LPLogs/LP.log")
                  .find("Fail to generate new device for id 1122334466 and program id Ravik RF Slave. id "
                        "already exist  " +
                        std::to_string(held)),
              std::string::npos);

    // Texts that fill their fields to the last byte are read no further; an id of more than
    // 48 bits and a type that is no device type create nothing.
    NewDeviceRecord full = Record("", kMasterMac, "");
    std::memset(full.deviceNeuron, 'A', sizeof full.deviceNeuron);
    std::memset(full.deviceType, 'B', sizeof full.deviceType);
    std::vector<std::string> records;
    store.GetAllIdTexts(records);
    for (const NewDeviceRecord& bad : {full, Record("0011223344AABB", kMasterMac, "Ravik RF Slave"),
                                       Record("00:11:22:33:44:79", kMasterMac, "RavikBadge")})
        sheet->OnAddNewDevice(bad);
    std::vector<std::string> recordsAfter;
    store.GetAllIdTexts(recordsAfter);
    EXPECT_EQ(recordsAfter, records);
}

}  // namespace
}  // namespace shelltest
