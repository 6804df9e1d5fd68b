#pragma once
// Helpers of the transfer commands' tests: a second store holding a master's configuration
// (a slave, badges, time frames, an action and a rule), the image built from it as a master
// keeps it after a read back, firmware files, and the page with its device objects.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comm/tftp_test_util.h"
#include "controls/iconbutton.h"
#include "core/hextext.h"
#include "core/storeread.h"
#include "image/espalocalprocdb.h"
#include "image/events.h"
#include "image/localprocdb.h"
#include "page_fixture.h"

namespace devicetest {

namespace fs = std::filesystem;

constexpr uint64_t kMasterNeuron = 0x001122334455ULL;
constexpr uint64_t kEspaNeuron = 0x001122334477ULL;

// A folder of this process's own, removed with the object.
struct TempFolder {
    TempFolder() {
        std::string name = (fs::temp_directory_path() / "corvel-devices-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
        path = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The badge neurons of the site: 0xB000 + n.
inline std::string BadgeNeuron(int n) {
    return Ravik2::UInt64ToHex12(0xB000 + n);
}

// A store with an RF reader master, its slave "Door", badges "Badge n" in the group "Staff", the "Default"
// time frame and "Office", an action on the buzzer and a rule on the slave's first button. Its master id.
inline uint32_t MakeRfSite(CCache& store, int badges) {
    namespace K = Ravik2::Key;
    const testsupport::CStoreBuilder make(store);
    make.System();
    const uint32_t master = make.Record(
        Type::RfReader, {{K::Name, "Site master"}, {K::Neuron, Ravik2::UInt64ToHex12(kMasterNeuron)}});
    const uint32_t door =
        make.Record(Type::RfSlave,
                    {{K::Name, "Door"}, {K::Neuron, "000000A1B2C3"}, {K::MasterId, std::to_string(master)}});
    make.Record(Type::TimeZone,
                {{K::Name, "Default"}, {K::TimeStart, "0"}, {K::TimeEnd, "86399"}, {K::Days, "127"}});
    const uint32_t office =
        make.Record(Type::TimeZone,
                    {{K::Name, "Office"}, {K::TimeStart, "28800"}, {K::TimeEnd, "61200"}, {K::Days, "62"}});
    // The image holds the badges its rules name: all of them, through a group.
    const uint32_t staff = make.Record(Type::Group, {{K::MembersPID, Type::Badge}, {K::Name, "Staff"}});
    for (int n = 0; n < badges; ++n)
        store.AddToGroup(staff, make.Record(Type::Badge, {{K::Neuron, BadgeNeuron(n)},
                                                          {K::Name, "Badge " + std::to_string(n)}}));
    const uint32_t buzzer = make.Record(Type::Output, {{K::Master, std::to_string(master)},
                                                       {K::Port, "250"},
                                                       {K::Action, "255"},
                                                       {K::Duration, "1.25"},
                                                       {K::Devices, "255"},
                                                       {K::TimeZone, std::to_string(office)}});
    make.Record(Type::Trigger, {{K::Master, std::to_string(master)},
                                {K::Event, std::to_string(Ravik2::EVENT_BUTTON1)},
                                {K::EventData, "1"},
                                {K::Devices, std::to_string(door)},
                                {K::Outputs, std::to_string(buzzer)},
                                {K::Objects, std::to_string(staff)},
                                {K::DisplayMsg, "Door pressed"}});
    return master;
}

// A store with an ESPA interface, a pager and one ESPA rule. Its master id.
inline uint32_t MakeEspaSite(CCache& store) {
    namespace K = Ravik2::Key;
    const testsupport::CStoreBuilder make(store);
    make.System();
    const uint32_t espa =
        make.Record(Type::Espa, {{K::Name, "Pager link"}, {K::Neuron, Ravik2::UInt64ToHex12(kEspaNeuron)}});
    const uint32_t pager = make.Record(Type::Pager, {{K::Neuron, "1234"}, {K::Name, "Nurse"}});
    make.Record(Type::EspaTrigger, {{K::Master, std::to_string(espa)},
                                    {K::Event, std::to_string(Ravik2::EVENT_TROUBLE)},
                                    {K::EventData, "254"},
                                    {K::Devices, "4294967295"},
                                    {K::EspaPagers, std::to_string(pager)},
                                    {K::TimeRequired, "4"}});
    return espa;
}

// The image a builder makes of the store's master, as the master sends it back.
template <class Builder>
std::string BuildImageOf(CCache& store, uint32_t master) {
    TempFolder folder;
    Builder builder(store);
    builder.SetImageFolder(folder.path.string());
    std::string error;
    const std::string path = builder.BuildImage(master, error);
    EXPECT_FALSE(path.empty()) << error;
    const auto* bytes = reinterpret_cast<const char*>(&builder.GetImage());
    return std::string(bytes, bytes + Ravik2::kImageSize);
}

inline std::string RfSiteImage(int badges) {
    CCache site;
    return BuildImageOf<CLocalProcDB>(site, MakeRfSite(site, badges));
}

inline std::string EspaSiteImage() {
    CCache site;
    return BuildImageOf<CEspaLocalProcDB>(site, MakeEspaSite(site));
}

// The page over a store with an RF reader master (the site's neuron), its slave, an ESPA
// interface and a standalone LF device, each with its device object.
class TransferTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        master = Make(Type::RfReader, {{"Name", "Master"},
                                       {"Neuron", Ravik2::UInt64ToHex12(kMasterNeuron)},
                                       {"IpAdress", "192.0.2.50"},
                                       {"UseDhcp", "0"}});
        slave = Make(Type::RfSlave,
                     {{"Name", "Slave"}, {"Neuron", "000000A1B2C4"}, {"MasterId", std::to_string(master)}});
        espa = Make(
            Type::Espa,
            {{"Name", "Espa"}, {"Neuron", Ravik2::UInt64ToHex12(kEspaNeuron)}, {"IpAdress", "192.0.2.51"}});
        lf = Make(Type::Lf, {{"Name", "LF"}, {"Neuron", "5"}});
        for (const uint32_t id : {master, slave, espa}) manager.CreateDevice(id, 0);
    }
    DevicePageTiming NoWaits() {
        DevicePageTiming timing = Quick();
        timing.wizardDelayMs = 0;
        timing.importPause = Ravik2::ImportPause();
        return timing;
    }
    // A firmware file of the product in the folder.
    std::string Firmware(const std::string& product, const std::string& name = "fw.bin") {
        const fs::path file = folder.path / name;
        tftptest::WriteFile(file, tftptest::FirmwareFile(product, tftptest::RandomBytes(600, 5)));
        return file.string();
    }
    std::string Label(const char* button) {
        return Child<CIconButton>(page.get(), button)->text().toStdString();
    }
    static RavikNG::StepResult Result(uint32_t step, bool success, const char* text = "Successful") {
        RavikNG::StepResult result;
        result.step = step;
        result.result = success ? 1 : 0;
        std::snprintf(result.text, sizeof result.text, "%s", success ? text : "Fail to download firmaware");
        return result;
    }
    // The boxes shown once the pending events ran.
    std::vector<std::string> BoxesAfterEvents() {
        QCoreApplication::processEvents();
        return prompter.TakeTexts();
    }

    TempFolder folder;
    uint32_t master = 0, slave = 0, espa = 0, lf = 0;
};

}  // namespace devicetest
