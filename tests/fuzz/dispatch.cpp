// Feeds datagrams to the device manager's dispatch as the receive thread hands them over, on an
// installation with an RF reader master, a slave of each kind, an LF master and slave, an ESPA
// interface and a badge, with no socket and no thread; the IR reader has a firmware file waiting
// for its power-up and the RF slave is marked for a firmware change. No datagram, nor any
// sequence of them, may crash, overrun, hang or make the manager hold more than it was sent;
// every text of a notice ends inside its field and is the datagram's value cut to the field.
//
// Input: records, each a kind byte, a big-endian 16-bit length and that many bytes:
//   kind % 4 == 0: a datagram; its first 4 bytes are the sender's IPv4 address, the rest the text;
//   kind % 4 == 1: the tool awaits a reply: device (byte 0), request type (byte 1), the rest the
//                  "RequestId";
//   kind % 4 == 2: a synchronisation step of a device (byte 0 the device, byte 1 the step), which
//                  queues requests with the ids 0, 1, 2, ... of this run;
//   kind % 4 == 3: the pending requests expire (the clock moves on by the 32-bit value given).
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "badges/enrolment.h"
#include "comm/message.h"
#include "comm/ngdevice.h"
#include "comm/notices.h"
#include "comm/readermanager.h"
#include "comm/rfmaster.h"
#include "core/cache.h"
#include "core/records.h"
#include "devices/devicelistform.h"
#include "devices/scanform.h"
#include "fuzz_store.h"

namespace {

using Fields = std::vector<std::pair<const char*, const char*>>;

// Device records as an installation holds them: type, MAC, the fields past "Neuron" and
// "MasterId" (set to the first record, the master, for every slave).
struct DeviceRow {
    const char* type;
    const char* neuron;
    Fields fields;
};

const std::vector<DeviceRow>& Rows() {
    static const std::vector<DeviceRow> rows = {
        {"Ravik RF RDR",
         "000A0B000001",
         {{"Name", "Master"}, {"IpAdress", "192.0.2.50"}, {"UseDhcp", "0"}, {"RSSIThreshold", "5"}}},
        {"Ravik IR RDR",
         "000A0B000002",
         {{"RSSIThreshold", "10"}, {"EventsOnly", "1"}, {"Sensitivity", "3"}}},
        {"Ravik RF Slave",
         "000A0B000003",
         {{"MaxNoise", "255"}, {"BuzzerStyle", "0"}, {"ChangeFirmware", "1"}}},
        {"Ravik Proximity",
         "000A0B000004",
         {{"FacilityCode", "1A"}, {"WigandBitLength", "26"}, {"LongRead", "5"}, {"EnableLongRead", "1"}}},
        {"Ravik Wiegand IF", "000A0B000005", {}},
        {"Ravik I/O Unit", "000A0B000006", {}},
        {"Ravik RDU", "000A0B000007", {{"BuzzerStyle", "2"}, {"StartupText", "Hello\nWorld"}}},
        {"Ravik LF Master",
         "00000B000008",
         {{"Wiegand", "1"}, {"FacilityCode", "1A"}, {"WigandBitLength", "26"}, {"LFId", "12"}}},
        {"Ravik LF Slave", "000A0B000009", {}},
        {"Ravik ESPA",
         "000A0B00000A",
         {{"Name", "Pager interface"},
          {"IpAdress", "192.0.2.60"},
          {"UseDhcp", "1"},
          {"EventServer", "1"},
          {"EventServerIP", "192.0.2.99"}}},
    };
    return rows;
}

const char* const kRequestTypes[] = {"SetParams",   "GetParams", "IPChangeRequest", "LocalProc",
                                     "FieldUpdate", "Reset",     "TestDevice",      "DeviceScan"};

// A text field of a notice ends inside its own size and holds the value cut to that size: a
// field filled to its end without its terminator runs into the next field of the same record,
// where the address sanitizer cannot see it, so every field is checked here.
template <size_t N>
void CheckField(const char (&field)[N], const std::string& value) {
    if (std::memchr(field, '\0', N) == nullptr || value.compare(0, N - 1, field) != 0) std::abort();
}

// The datagram being handled, parsed as the manager parses it, and its sender: what a scan
// answer's texts are checked against.
struct Datagram {
    RavikNG::CKeyValueMessage message;
    sockaddr_in sender{};
};

// Hands each notice to what the program does with it: a scan answer to the scan dialog's list,
// whose check and selection it passes; a heard badge to the enrolment dialog's handler, whose
// candidate becomes a badge; a device reply to the devices page's check of a parameters read.
struct CReadingSink : RavikNG::INoticeSink {
    CReadingSink(CCache& cache, const std::vector<uint32_t>& ids) : store(cache), devices(ids), scan(cache) {
        scan.SetShowAll(true);
    }
    CCache& store;
    const std::vector<uint32_t>& devices;
    Devices::CScanForm scan;
    const Datagram* datagram = nullptr;
    void DeviceListChanged(uint32_t, uint32_t) override {}
    void DeviceReply(const std::string& text) override {
        for (const uint32_t device : devices) Devices::IsParamsReplyOf(store, device, text);
    }
    void BadgeHeard(const RavikNG::BadgeEvent& event) override {
        // The badge id picks the dialog's filter: all readers, one reader, or a badge type.
        Badges::Enrolment::Filter filter;
        filter.byReader = event.badgeId % 4 < 2;
        if (event.badgeId % 4 == 0) filter.reader = -1;
        if (event.badgeId % 4 == 1) filter.reader = devices[(event.badgeId >> 2) % devices.size()];
        filter.active = event.badgeId % 4 == 2;
        filter.passive = event.badgeId % 4 == 3;
        const auto heard = Badges::Enrolment::OnBadgeHeard(store, event, true, filter);
        if (heard.candidate) Enrol(*heard.candidate);
    }
    // A candidate's RFID is upper-case hexadecimal of at least 8 digits; added, it is a badge
    // that a second add of the same candidate finds, refusing it without a record.
    void Enrol(Badges::Enrolment::Candidate candidate) {
        if (candidate.rfid.size() < 8 ||
            candidate.rfid.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            std::abort();
        candidate.groups.push_back(devices.front());  // a device is no badge group: never joined
        uint32_t created = 0;
        if (Badges::Enrolment::AddCandidate(store, candidate, created)) return;
        std::string type;
        if (created == 0 || !store.GetProgramId(type, created) || type != "RavikBadge") std::abort();
        uint32_t again = 0;
        if (!Badges::Enrolment::AddCandidate(store, candidate, again) || again != 0) std::abort();
    }
    void ScanResult(const RavikNG::DeviceScanResult& r) override {
        if (!datagram) std::abort();  // a scan answer comes from a datagram only
        const RavikNG::CKeyValueMessage& m = datagram->message;
        CheckField(r.DeviceId, m.GetString("DeviceId"));
        CheckField(r.HostMAC, m.GetString("HostMAC"));
        CheckField(r.DeviceType, m.GetString("DeviceType"));
        CheckField(r.SoftwareVersion, m.GetString("SoftwareVersion"));
        char sender[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &datagram->sender.sin_addr, sender, sizeof sender);
        const std::string ip = m.GetString("DeviceIP");
        CheckField(r.DeviceIP, !ip.empty() || datagram->sender.sin_addr.s_addr == 0 ? ip : sender);
        // A device is listed once: the same answer again adds no row.
        if (scan.Report(r) && scan.Report(r)) std::abort();
    }
    // Asks to check every row (answering yes or no to a question), then takes the selection:
    // each device it hands back is a row that was checked, under the id the device reported.
    void CheckRows(bool answer) {
        const Forms::Ask ask = [answer](const std::string&) { return answer; };
        for (size_t i = 0; i < scan.Rows().size(); ++i) {
            Forms::Refusal refusal;
            if (scan.MayCheck(scan.Rows()[i], ask, refusal)) scan.SetChecked(i, true);
        }
        for (const Devices::ScanSelection& chosen : scan.Selection()) {
            bool listed = false;
            for (const Devices::ScanRow& row : scan.Rows())
                listed |= row.checked && row.reportedId == chosen.deviceId && row.type == chosen.type;
            if (!listed) std::abort();
        }
    }
    void OperationResult(uint32_t, const RavikNG::StepResult& result) override {
        if (std::memchr(result.text, '\0', sizeof result.text) == nullptr) std::abort();
        if (result.result == 1 && std::strcmp(result.text, "Successful") != 0) std::abort();
    }
    void StatusText(const std::string&) override {}
};

// A fixed clock and a network of one adapter where adding an ARP entry does nothing.
RavikNG::PlatformServices FixedMachine() {
    RavikNG::PlatformServices services;
    services.clock = [] { return std::time_t{1709644029}; };
    services.network = {
        [] {
            return std::vector<RavikNG::MasterNetwork::Adapter>{{"192.0.2.1", "255.255.255.0"}};
        },
        [](uint32_t) { return std::string("192.0.2.1"); },
        [](const std::string&, const std::string&, uint32_t) { return true; },
        [](std::string& name) {
            name = "corvel-fuzz";
            return true;
        }};
    return services;
}

// Fills the empty store with the installation; returns the device ids in the rows' order.
std::vector<uint32_t> MakeStore(CCache& store) {
    store.CreateRecord("System");
    store.SetInt(1, "RXPort", 7777);
    std::vector<uint32_t> ids;
    for (const DeviceRow& row : Rows()) {
        const uint32_t id = store.CreateRecord(row.type);
        store.SetString(id, "Neuron", row.neuron);
        if (!ids.empty()) store.SetULong(id, "MasterId", ids.front());
        for (const auto& [key, value] : row.fields) store.SetString(id, key, value);
        ids.push_back(id);
    }
    store.SetString(store.CreateRecord("RavikBadge"), "Neuron", "000080000001");
    return ids;
}

// The installation, made once; the store is given back its state at the end of every run that
// changed it.
CFuzzStore& Installation(std::vector<uint32_t>& devices) {
    static std::vector<uint32_t> ids;
    static CFuzzStore store([](CCache& cache) { ids = MakeStore(cache); });
    devices = ids;
    return store;
}

// Hands the datagram of a record (the sender's IPv4 address, then the text) to the manager as
// the receive thread does, the sink knowing what it is.
void Receive(RavikNG::CReaderManager& manager, CReadingSink& sink, const uint8_t* record, size_t n) {
    sockaddr_in sender{};
    sender.sin_family = AF_INET;
    if (n >= 4) std::memcpy(&sender.sin_addr, record, 4);
    const size_t skip = n >= 4 ? 4 : n;
    // The receive thread's buffer: the bytes that arrived, and nothing readable past them.
    std::vector<char> datagram(record + skip, record + n);
    Datagram parsed;
    parsed.message.FromText(std::string(datagram.begin(), datagram.end()));
    parsed.sender = sender;
    sink.datagram = &parsed;
    // As the receive thread: an exception is logged and the next datagram handled.
    try {
        manager.HandleMessage(datagram.data(), static_cast<int>(datagram.size()), sender);
    } catch (const std::exception&) {
    }
    sink.datagram = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RavikNG::ResetRequestCounter();
    std::vector<uint32_t> devices;
    CFuzzStore& installation = Installation(devices);
    CCache& store = installation.Store();
    // The device types, as the manager's start registers them (a restore makes the store afresh).
    for (const char* type : Ravik2::kDeviceTypeNames) store.AddTypeName(type);
    uint32_t now = 1000;
    auto manager = std::make_unique<RavikNG::CReaderManager>(store, FixedMachine());
    manager->SetClock([&now] { return now; });
    CReadingSink sink(store, devices);
    manager->SetNotifyWindow(&sink);
    for (const uint32_t id : devices) manager->CreateDevice(id, 0);
    manager->SetFirmwareFile(devices[1], "/nonexistent/ir-reader.bin");

    for (size_t at = 0; at + 3 <= size;) {
        const uint8_t kind = data[at];
        size_t n = static_cast<size_t>(data[at + 1] << 8 | data[at + 2]);
        at += 3;
        if (n > size - at) n = size - at;
        const uint8_t* record = data + at;
        at += n;
        const uint32_t device = n > 0 ? devices[record[0] % devices.size()] : devices.front();
        switch (kind % 4) {
            case 0:
                Receive(*manager, sink, record, n);
                break;
            case 1: {
                auto pending = std::make_unique<RavikNG::PendingRequest>();
                pending->device = device;
                pending->type = kRequestTypes[n > 1 ? record[1] % 8 : 0];
                pending->start = now;
                pending->timeout = 5000;
                manager->AddPendingRequest(std::string(record + (n > 2 ? 2 : n), record + n),
                                           std::move(pending));
                break;
            }
            case 2:
                manager->SyncDevice(device, RavikNG::kStepAddress + (n > 1 ? record[1] % 3 : 0));
                break;
            default: {
                uint32_t step = 0;
                std::memcpy(&step, record, n < 4 ? n : 4);
                now += step;
                manager->ExpirePendingRequests();
                break;
            }
        }
    }
    sink.CheckRows(size % 2 == 0);
    // Whatever the datagrams did, the queues hold no more than the requests a run can make.
    if (manager->QueuedTransferCount() > size || manager->QueuedMessageCount() > size + devices.size())
        std::abort();
    manager->SetNotifyWindow(nullptr);
    manager.reset();
    installation.RestoreIfChanged();
    return 0;
}
