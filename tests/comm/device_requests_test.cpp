// Every request builder of every device kind, key for key in wire order, for the fixture
// installation.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "comm/espadevice.h"
#include "comm/iounit.h"
#include "comm/lfdevice.h"
#include "comm/readers.h"
#include "comm/rfmaster.h"
#include "core/cache.h"
#include "device_fixture.h"
#include "net/netns.h"

namespace devicetest {
namespace {

using RavikNG::CKeyValueMessage;
using RavikNG::CNGDevice;

// Two finished pairs in the form Joined gives, so they can be spliced into an expected text. The
// digit after the date is the weekday counted from Sunday as 0: 5 March 2024 is a Tuesday, hence
// 2.
const char kDate[] = "Date=03/05/2024 2|Time=14:07:09";

// Adds a firmware file and a device factory to the store fixture. The record ids (master, ir, prox
// and so on), the store, the services and the replaceable network come from the base class, so a
// test changes a record or an adapter through those and then asks Make for the object.
class DeviceRequestTest : public DeviceStoreTest {
protected:
    // Runs the base set-up first and then writes the firmware file. AddressRequestRefusals also
    // calls this by hand between its cases, so it has to work repeatedly within one test.
    void SetUp() override {
        DeviceStoreTest::SetUp();
        // Per process: ctest runs the tests of this file side by side.
        firmware = testing::TempDir() + "device_requests_firmware_" + std::to_string(getpid()) + ".bin";
        // A 37-byte header, then the three bytes the devices sum: 'A' 'B' 'C' = 198.
        std::string bytes = "*" + std::string(36, 'h') + "ABC";
        // Binary mode keeps the byte count exact: 1 + 36 header bytes and 3 data bytes make 40.
        // The "EndUpdate" case of the IR reader relies on this, with FileLength=3 and
        // CheckSum=65+66+67=198.
        std::FILE* file = std::fopen(firmware.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    // Mirrors SetUp in reverse: the file goes first, then the base fixture is taken down.
    void TearDown() override {
        std::remove(firmware.c_str());
        DeviceStoreTest::TearDown();
    }

    // The object of a fixture record, loaded from the store as the manager does.
    std::unique_ptr<CNGDevice> Make(const std::string& kind) {
        // Stays null for a kind that no line below knows. The check after the chain then fails
        // with the kind's name and the caller gets the null pointer.
        std::unique_ptr<CNGDevice> device;
        if (kind == "master") device = std::make_unique<RavikNG::CRFReader>(store, master, services);
        if (kind == "ir") device = std::make_unique<RavikNG::CIRReader>(store, ir, services);
        if (kind == "rfslave") device = std::make_unique<RavikNG::CSlaveRFReader>(store, rfSlave, services);
        // "prox" and "proxwiegand" load the same record and differ just in the last constructor
        // argument. With 1 the parameters request also carries "WiegandType" and "FacilityCode",
        // as their two "SetParams" cases show.
        if (kind == "prox") device = std::make_unique<RavikNG::CProxReader>(store, prox, services, 0);
        if (kind == "proxwiegand") device = std::make_unique<RavikNG::CProxReader>(store, prox, services, 1);
        if (kind == "wiegand") device = std::make_unique<RavikNG::CWIReader>(store, wiegand, services);
        if (kind == "io") device = std::make_unique<RavikNG::CSlaveIOUnit>(store, io, services);
        if (kind == "rdu") device = std::make_unique<RavikNG::CSlaveRDU>(store, rdu, services);
        if (kind == "lfprimary")
            device = std::make_unique<RavikNG::CRavikLFPrimary>(store, lfPrimary, services);
        if (kind == "lfsecondary")
            device = std::make_unique<RavikNG::CRavikLFSecondary>(store, lfSecondary, services);
        if (kind == "espa") device = std::make_unique<RavikNG::CEspaDevice>(store, espa, services);
        EXPECT_TRUE(device) << kind;
        // Loading happens once, here, so a test that changes a stored device field does so before
        // it calls Make. The display's start-up text is an exception:
        // DisplayLinesGoOutWholeOrNotAtAll changes it afterwards and the request follows.
        if (device) device->LoadFromDatabase();
        return device;
    }

    // Path of the file written by SetUp. It is handed to every builder, but kEnd alone uses it.
    std::string firmware;
};

using Builder = std::function<bool(CNGDevice&, CKeyValueMessage&, const std::string& firmware)>;

// One row of the table: Make builds the device, the builder fills an empty message, and the joined
// message must equal the expected text.
struct RequestCase {
    const char* device;
    // A label for the failure trace; the builder decides which request is made.
    const char* request;
    Builder build;
    std::string expected;  // key=value pairs in wire order, joined by '|'
};

// The cast is to a reference, so a device that is no network master throws std::bad_cast and fails
// the test at once instead of being used as the wrong type.
RavikNG::CNetworkMaster& AsMaster(CNGDevice& d) {
    return dynamic_cast<RavikNG::CNetworkMaster&>(d);
}

// The builders share one signature so that a table row can hold any of them. Those without need of
// the firmware path take it as an unnamed auto&, which binds to the const string.
const Builder kGet = [](CNGDevice& d, CKeyValueMessage& m, auto&) { return d.GetParametersRequest(m); };
const Builder kSet = [](CNGDevice& d, CKeyValueMessage& m, auto&) { return d.SetParametersRequest(m); };
const Builder kDateTime = [](CNGDevice& d, CKeyValueMessage& m, auto&) { return d.SetDateTimeRequest(m); };
const Builder kUnregister = [](CNGDevice& d, CKeyValueMessage& m, auto&) { return d.UnregisterRequest(m); };
// The second argument picks the state: 0 goes out as State=Open, while the 7 in kClose goes out as
// State=Close. The empty id makes the request draw its "RequestId" from the counter.
const Builder kOpen = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    return d.ActivateOutputRequest(3, 0, 5000, "", m);
};
// The counterpart of kOpen with an id from the caller: "x" appears unchanged as RequestId=x, and
// port 1 and duration 100 are passed through.
const Builder kClose = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    return d.ActivateOutputRequest(1, 7, 100, "x", m);
};
// A pulse takes nothing but an id. The port 250, the state Close and the duration 3000 of the
// expected text are supplied by the device's own code.
const Builder kPulse = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    return d.PulseOutputRequest("abc", m);
};
const Builder kReset = [](CNGDevice& d, CKeyValueMessage& m, auto&) { return d.ResetRequest("", m); };
// The last two arguments are the repeat count and the clear flag: 3 and 1 give
// ClearStats=1|Repeat=3, in that order on the wire.
const Builder kTest = [](CNGDevice& d, CKeyValueMessage& m, auto&) { return d.TestRequest("r1", m, 3, 1); };
// A negative count and a zero flag drop both keys, so the request ends after its "RequestId".
const Builder kTestPlain = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    return d.TestRequest("", m, -2, 0);
};
// The builder's signature wants a bool, so the lambda returns true itself and the table checks the
// message alone. The text "ignored" must not turn up in any expected request.
const Builder kBegin = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    d.BeginUpdateFirmware("", "ignored", m);
    return true;
};
// Same as kBegin with a caller's id: 9 is sent as given and the counter is not used for it.
const Builder kBeginWithId = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    d.BeginUpdateFirmware("9", "ignored", m);
    return true;
};
// The result depends on the kind. A bus reader reads the file and reports its length and checksum;
// a master ignores it here and sends the same date and time request as kDateTime.
const Builder kEnd = [](CNGDevice& d, CKeyValueMessage& m, const std::string& f) {
    return d.EndUpdateFirmware(f, m);
};
const Builder kServer = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    return AsMaster(d).SetServerAddressRequest(m);
};
// Arguments 0 and 1: the address is not forced and a "RequestId" is added. With DHCP on, as for
// the ESPA record, "NewIP" is then left out.
const Builder kAddress = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    std::string error;
    return AsMaster(d).SetReaderAddress(error, m, 0, 1);
};
// Arguments 1 and 0: forcing puts "NewIP" into the request even though DHCP is on, and no
// "RequestId" is added. Compare the two ESPA address rows of the table.
const Builder kForcedAddress = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    std::string error;
    return AsMaster(d).SetReaderAddress(error, m, 1, 0);
};
// The id comes first and is sent as RequestId=7; the second text does not reach the wire.
const Builder kErase = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    return AsMaster(d).LocalProcEraseRequest("7", "ignored", m);
};
// Casts to the display type because this request exists there and not on the common device
// interface. A device of another kind would throw std::bad_cast.
const Builder kDisplay = [](CNGDevice& d, CKeyValueMessage& m, auto&) {
    return dynamic_cast<RavikNG::CSlaveRDU&>(d).DisplayRequest(m);
};

// The master's address is sent under "Destination", while units on the bus are named by "SlaveId".
// An unregister request of a bus reader carries both keys.
const std::string kMasterMac = "Destination=00:0A:0B:00:00:01";
// The reader keys as the fixture's master record yields them, kept together since they stand as
// one block ahead of the server keys.
const std::string kMasterReader = "RSSIThreshold=5|NoiseFilter=100|EventsOnly=0|BuzzerType=1|Sensitivity=1";

// The table shared by the key order test and the simulator test. It is built at the first call,
// after the builders and strings above are initialised, and then stays unchanged.
const std::vector<RequestCase>& Cases() {
    static const std::vector<RequestCase> cases = {
        // The RF reader master: never a "SlaveId".
        {"master", "GetParams", kGet, "Type=GetParams|RequestId=0"},
        {"master", "SetParams", kSet,
         "Type=SetParams|RequestId=1|" + kMasterReader +
             "|EventServerPort=65535|EventServerIP=255.255.255.255|ServerIP=192.0.2.10|ServerPort=7777|" +
             kDate},
        {"master", "DateTime", kDateTime, "Type=SetParams|" + std::string(kDate) + "|RequestId=0"},
        {"master", "Unregister", kUnregister, "Type=Unregister|" + kMasterMac},
        {"master", "Activate open", kOpen,
         "Type=Command|RequestId=0|Subtype=Activate|Port=3|State=Open|Duration=5000"},
        {"master", "Pulse", kPulse,
         "Type=Command|RequestId=abc|Subtype=Activate|Port=250|State=Close|Duration=3000"},
        {"master", "Reset", kReset, "Type=Command|Subtype=Reset|Param=All|RequestId=0"},
        {"master", "Test", kTest, "Type=Command|Subtype=Test|RequestId=r1|ClearStats=1|Repeat=3"},
        {"master", "Test plain", kTestPlain, "Type=Command|Subtype=Test|RequestId=0"},
        {"master", "BeginUpdate", kBegin, "Type=FieldUpdate|RequestId=0|Subtype=ARM|" + kMasterMac},
        {"master", "EndUpdate", kEnd, "Type=SetParams|" + std::string(kDate) + "|RequestId=0"},
        {"master", "ServerAddress", kServer,
         "Type=SetParams|ServerIP=192.0.2.10|ServerPort=7777|NewIP=192.0.2.50|" + kMasterMac},
        {"master", "Address", kAddress,
         "Type=IPChangeRequest|Source=corvel-test|ReplyIP=192.0.2.10|ReplyPort=7777|" + kMasterMac +
             "|UseDHCP=0|NewIP=192.0.2.50|NewSubnet=255.255.255.0|Gateway=0.0.0.0|RequestId=0"},
        {"master", "Erase", kErase, "Type=LocalProc|Subtype=Erase|RequestId=7"},

        // Readers on the bus: base, "SlaveId", reader keys.
        {"ir", "GetParams", kGet, "Type=GetParams|RequestId=0|SlaveId=00:0A:0B:00:00:02"},
        {"ir", "SetParams", kSet,
         "Type=SetParams|RequestId=0|SlaveId=00:0A:0B:00:00:02|RSSIThreshold=10|NoiseFilter=200|EventsOnly=1|"
         "BuzzerType=2|Sensitivity=1"},
        {"ir", "DateTime", kDateTime, "Type=SetParams|" + std::string(kDate) + "|RequestId=0"},
        {"ir", "Unregister", kUnregister,
         "Type=Unregister|Destination=00:0A:0B:00:00:02|SlaveId=00:0A:0B:00:00:02"},
        {"ir", "Activate open", kOpen,
         "Type=Command|RequestId=0|Subtype=Activate|Port=3|State=Open|Duration=5000|SlaveId=00:0A:0B:00:00:"
         "02"},
        {"ir", "Reset", kReset, "Type=Command|Subtype=Reset|Param=All|RequestId=0|SlaveId=00:0A:0B:00:00:02"},
        {"ir", "Test plain", kTestPlain, "Type=Command|Subtype=Test|RequestId=0|SlaveId=00:0A:0B:00:00:02"},
        {"ir", "BeginUpdate", kBeginWithId,
         "Type=FieldUpdate|RequestId=9|Subtype=Slave|SlaveId=00:0A:0B:00:00:02"},
        {"ir", "EndUpdate", kEnd,
         "Type=FieldUpdate|Subtype=Slave|SlaveId=00:0A:0B:00:00:02|FileLength=3|CheckSum=198|"
         "DeviceType=Ravik IR RDR|RequestId=0"},
        {"rfslave", "SetParams", kSet,
         "Type=SetParams|RequestId=0|SlaveId=00:0A:0B:00:00:03|RSSIThreshold=0|NoiseFilter=255|EventsOnly=0|"
         "BuzzerType=0|Sensitivity=1"},
        {"wiegand", "SetParams", kSet,
         "Type=SetParams|RequestId=0|SlaveId=00:0A:0B:00:00:05|RSSIThreshold=0|NoiseFilter=0|EventsOnly=0|"
         "BuzzerType=0|Sensitivity=0"},
        {"prox", "SetParams", kSet,
         "Type=SetParams|RequestId=1|SlaveId=00:0A:0B:00:00:04|RSSIThreshold=0|NoiseFilter=0|EventsOnly=0|"
         "BuzzerType=0|Sensitivity=0|ShabbatMode=1|LongRead=5"},
        {"proxwiegand", "SetParams", kSet,
         "Type=SetParams|RequestId=1|SlaveId=00:0A:0B:00:00:04|RSSIThreshold=0|NoiseFilter=0|EventsOnly=0|"
         "BuzzerType=0|Sensitivity=0|WiegandType=26|FacilityCode=26|ShabbatMode=1|LongRead=5"},

        // I/O unit and display: their own whole request.
        {"io", "SetParams", kSet, "Type=SetParams|SlaveId=00:0A:0B:00:00:06|RequestId=0"},
        {"io", "GetParams", kGet, "Type=GetParams|RequestId=0|SlaveId=00:0A:0B:00:00:06"},
        {"rdu", "SetParams", kSet,
         "Type=SetParams|SlaveId=00:0A:0B:00:00:07|BuzzerType=2|RSSIThreshold=1|RequestId=0"},
        {"rdu", "Display", kDisplay,
         "Type=Command|RequestId=0|Subtype=DefaultMessage|State=Close|Port=255|RduLine1=Hello|RduLine2=World|"
         "RduLine3=    |RduLine4=    |SlaveId=00:0A:0B:00:00:07"},

        // LF units.
        {"lfprimary", "SetParams", kSet,
         "Type=SetParams|RequestId=0|SlaveId=00:00:0B:00:00:08|FacilityCode=26|WiegandType=26"},
        {"lfprimary", "Activate close", kClose,
         "Type=Command|RequestId=x|Subtype=Activate|Port=1|State=Close|Duration=100|SlaveId=00:00:0B:00:00:"
         "08"},
        {"lfsecondary", "SetParams", kSet, "Type=SetParams|RequestId=0|SlaveId=00:0A:0B:00:00:09"},

        // The ESPA interface: a master with DHCP on and its own event server.
        {"espa", "GetParams", kGet, "Type=GetParams|RequestId=0"},
        {"espa", "SetParams", kSet,
         "Type=SetParams|RequestId=1|EventServerPort=4464|EventServerIP=192.0.2.99|ServerIP=192.0.2.10|"
         "ServerPort=7777|" +
             std::string(kDate)},
        {"espa", "Address", kAddress,
         "Type=IPChangeRequest|Source=corvel-test|ReplyIP=192.0.2.10|ReplyPort=7777|Destination=00:0A:0B:00:"
         "00:0A|"
         "UseDHCP=1|NewSubnet=255.255.255.0|RequestId=0"},
        {"espa", "Address forced", kForcedAddress,
         "Type=IPChangeRequest|Source=corvel-test|ReplyIP=192.0.2.10|ReplyPort=7777|Destination=00:0A:0B:00:"
         "00:0A|"
         "UseDHCP=1|NewIP=192.0.2.60|NewSubnet=255.255.255.0"},
        {"espa", "ServerAddress", kServer,
         "Type=SetParams|ServerIP=192.0.2.10|ServerPort=7777|NewIP=192.0.2.60|Destination=00:0A:0B:00:00:0A"},
        {"espa", "BeginUpdate", kBegin,
         "Type=FieldUpdate|RequestId=0|Subtype=ARM|Destination=00:0A:0B:00:00:0A"},
        {"espa", "EndUpdate", kEnd, "Type=SetParams|" + std::string(kDate) + "|RequestId=0"},
        {"espa", "Erase", kErase, "Type=LocalProc|Subtype=Erase|RequestId=7"},
    };
    return cases;
}

// A fresh device and message per row keep the rows independent, so they can be reordered or
// extended freely.
TEST_F(DeviceRequestTest, EveryBuilderSetsItsKeysInWireOrder) {
    for (const RequestCase& c : Cases()) {
        SCOPED_TRACE(std::string(c.device) + " " + c.request);
        std::unique_ptr<CNGDevice> device = Make(c.device);
        ASSERT_TRUE(device);
        // Must come right before the build. Otherwise the ids would depend on how many requests
        // the earlier rows had made.
        RavikNG::ResetRequestCounter();
        CKeyValueMessage message;
        EXPECT_TRUE(c.build(*device, message, firmware));
        EXPECT_EQ(message.GetName(), "Ravik");
        // Comparing one joined text makes the order count as well: a missing, additional or
        // swapped key fails just like a wrong value.
        EXPECT_EQ(Joined(message), c.expected);
    }
}

// The lines a python3 reader of the simulator's log makes of each received datagram: its root
// name, whether xml.etree accepted it, whether one NUL ended it, then its pairs as key=value.
std::vector<std::string> ReadSimulatorLog(const std::string& log) {
    // The script goes to the shell inside double quotes, so it uses single quotes throughout. Any
    // double quote, dollar sign or backtick added to it would be taken by the shell.
    const std::string script =
        "import json,sys\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    e = json.loads(line)\n"
        "    print(e['name'], e['xml'], e['nul'], '|'.join(k + '=' + v for k, v in e['pairs']), sep='#')\n";
    std::string command = "/usr/bin/python3 -c \"" + script + "\" " + log;
    std::vector<std::string> lines;
    std::FILE* pipe = popen(command.c_str(), "r");
    // An empty result cannot match the expected list, so a failed start shows up as a failed
    // comparison in the caller.
    if (!pipe) return lines;
    // fgets takes at most 4095 characters at a time; a printed line must stay below that to arrive
    // as one entry.
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line = buffer;
        // fgets keeps the newline, which the expected lines do not have.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

// Checks the requests from the receiving side: they are sent as real datagrams to the simulator,
// and its log is compared with what was built, in sending order.
TEST_F(DeviceRequestTest, TheSimulatorReadsEveryRequestBackUnchanged) {
    // Build every request here; the namespace only carries them.
    std::vector<std::string> texts, expected;
    for (const RequestCase& c : Cases()) {
        std::unique_ptr<CNGDevice> device = Make(c.device);
        RavikNG::ResetRequestCounter();
        CKeyValueMessage message;
        ASSERT_TRUE(c.build(*device, message, firmware));
        texts.push_back(message.ToText());
        // Python prints its booleans as True, so this asks for the root name "Ravik", accepted
        // XML, one closing NUL and then the same pairs.
        expected.push_back("Ravik#True#True#" + Joined(message));
    }
    const std::string dir = testing::TempDir();
    // The process id keeps the config and log names apart when several tests of this file run at
    // once.
    const std::string tag = std::to_string(getpid());
    const std::string config = dir + "device_sim_config_" + tag + ".json",
                      log = dir + "device_sim_log_" + tag + ".jsonl";
    // Process ids get reused. Lines left in an old log would be counted as received datagrams
    // below and end the wait too early.
    std::remove(log.c_str());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // config before the simulator is started with it.
    std::ofstream(config) << R"({"devices": [{"id": "00:0A:0B:00:00:01", "type": "Ravik RF RDR",)"
                             R"( "ip": "192.0.2.50"}]})";

    // An ASSERT inside the lambda leaves just the lambda, not the test, so the clean-up after this
    // call is still reached when RunInNetns returns.
    nettest::RunInNetns([&](nettest::CNetBench& net) {
        nettest::CNetns& devices = net.AddNamespace();
        ASSERT_TRUE(
            net.AddVeth({net.Home(), "eth0", "192.0.2.10/24", ""}, {devices, "eth0", "192.0.2.50/24", ""}));
        nettest::CProcess sim =
            devices.Spawn({"python3", nettest::SimulatorPath(), "--config", config, "--log", log});
        // Wait for the simulator's first output line before sending. UDP does not repeat a
        // datagram that arrives before anyone listens, so an early one would be lost.
        std::optional<std::string> ready = sim.ReadLine(nettest::CProcess::kStartMs);
        ASSERT_TRUE(ready.has_value()) << "the simulator did not start";

        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(7778);
        inet_pton(AF_INET, "192.0.2.50", &to.sin_addr);
        // One datagram per request. The length is size() + 1 so that the terminating NUL travels
        // too; the simulator's log reports it and the third field of the expected line demands it.
        for (const std::string& text : texts)
            ASSERT_EQ(
                sendto(fd, text.c_str(), text.size() + 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                static_cast<ssize_t>(text.size() + 1));
        close(fd);

        // Wait until the simulator has logged every datagram (it writes one line each).
        auto lines = [&] {
            // Counting newlines instead of reading records means that a half-written last line is
            // not counted yet. A log that does not exist yet counts as 0.
            std::ifstream in(log);
            return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
        };
        // A lost datagram must not hang the test. After 60 seconds it goes on, and the comparison
        // below shows which lines are missing.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (lines() < static_cast<long>(texts.size()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> received = ReadSimulatorLog(log);
        EXPECT_EQ(received, expected);
    });
    std::remove(config.c_str());
    std::remove(log.c_str());
}

// The other tests use a network the fixture makes up; this one uses the real adapters, neighbour
// table and host name, inside a namespace so that the computer's own network is not touched.
TEST_F(DeviceRequestTest, MastersUseThisComputersOwnNetwork) {
    // Replaces the fixture's network before the device is made and any request is built.
    network = RavikNG::MachineNetwork();
    nettest::RunInNetns([&](nettest::CNetBench& net) {
        nettest::CNetns& devices = net.AddNamespace();
        nettest::CNetns& other = net.AddNamespace();
        // A point-to-point link listed first, then the masters' subnet.
        ASSERT_TRUE(net.AddVeth({net.Home(), "eth0", "10.9.9.9/32", ""}, {other, "eth0", "", ""}));
        ASSERT_TRUE(
            net.AddVeth({net.Home(), "eth1", "192.0.2.10/24", ""}, {devices, "eth0", "192.0.2.50/24", ""}));

        std::unique_ptr<CNGDevice> device = Make("master");
        std::string address, mask;
        EXPECT_TRUE(AsMaster(*device).GetServerAddress(address, mask));
        EXPECT_EQ(address, "192.0.2.10");
        EXPECT_EQ(mask, "255.255.255.0");

        CKeyValueMessage message;
        ASSERT_TRUE(AsMaster(*device).SetServerAddressRequest(message));
        EXPECT_EQ(message.GetString("ServerIP"), "192.0.2.10");
        // The ARP entry the request adds for the master.
        std::FILE* pipe = popen("ip neigh show 192.0.2.50", "r");
        ASSERT_NE(pipe, nullptr);
        char line[256] = {};
        std::string neighbours;
        while (std::fgets(line, sizeof line, pipe)) neighbours += line;
        pclose(pipe);
        EXPECT_NE(neighbours.find("00:0a:0b:00:00:01"), std::string::npos) << neighbours;

        // Starts from an empty message so that no key of the previous request can satisfy the
        // checks below.
        message = CKeyValueMessage();
        std::string error;
        ASSERT_TRUE(AsMaster(*device).SetReaderAddress(error, message, 0, 0));
        // The zeroed buffer and the length one short of its size keep the name terminated even if
        // it had to be cut. Here "Source" is the real host name, where the fixture's network gives
        // "corvel-test".
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        EXPECT_EQ(message.GetString("Source"), host);
        EXPECT_EQ(message.GetString("ReplyIP"), "192.0.2.10");
    });
}

// A refused builder must leave the message as it found it, without name or keys, so that a caller
// cannot send half a request.
TEST_F(DeviceRequestTest, WithoutDeviceIdNothingIsBuilt) {
    for (const char* kind : {"master", "ir", "prox", "io", "rdu", "lfprimary", "lfsecondary", "espa"}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<CNGDevice> device = Make(kind);
        // Clears the id after loading, so the record itself is intact and the missing id is the
        // one cause of the refusal.
        device->SetDeviceId("");
        std::vector<Builder> builders = {kGet, kSet, kDateTime, kUnregister};
        // kServer and kAddress cast to a network master and would throw for the other kinds, so
        // they are added for the two masters alone.
        if (std::string(kind) == "master" || std::string(kind) == "espa")
            builders.insert(builders.end(), {kEnd, kServer, kAddress});
        for (const Builder& build : builders) {
            CKeyValueMessage message;
            EXPECT_FALSE(build(*device, message, firmware));
            EXPECT_EQ(message.Count(), 0u);
            EXPECT_EQ(message.GetName(), "");
        }
    }
    // A "Neuron" of zero is no device id either.
    Set(io, "Neuron", "0");
    std::unique_ptr<CNGDevice> device = Make("io");
    EXPECT_EQ(device->GetDeviceId(), "");
    CKeyValueMessage message;
    EXPECT_FALSE(device->SetParametersRequest(message));
    // The display command does not need one.
    std::unique_ptr<CNGDevice> display = Make("rdu");
    display->SetDeviceId("");
    EXPECT_TRUE(kDisplay(*display, message, firmware));
}

// Follows the address keys through the stored DHCP, gateway and subnet settings. The address is
// neither forced nor given an id, so the request ends with these keys.
TEST_F(DeviceRequestTest, AddressRequestFollowsDhcpGatewayAndFirmwareUpdate) {
    struct Case {
        const char* dhcp;
        const char* manualGateway;
        const char* gateway;
        const char* subnet;
        bool updating;
        std::string tail;  // the keys after "Destination"
    };
    const Case cases[] = {
        {"1", "0", "", "", false, "UseDHCP=1|NewSubnet=255.255.255.0"},
        {"0", "0", "", "255.255.0.0", false,
         "UseDHCP=0|NewIP=192.0.2.50|NewSubnet=255.255.0.0|Gateway=0.0.0.0"},
        {"0", "1", "192.0.2.1", "", false,
         "UseDHCP=0|NewIP=192.0.2.50|NewSubnet=255.255.255.0|Gateway=192.0.2.1"},
        {"1", "1", "192.0.2.1", "", false, "UseDHCP=1|NewSubnet=255.255.255.0|Gateway=192.0.2.1"},
        {"1", "1", "", "", false, "UseDHCP=1|NewSubnet=255.255.255.0"},
        // While a firmware update runs, the reader keeps a fixed address.
        {"1", "0", "", "", true, "UseDHCP=0|NewIP=192.0.2.50|NewSubnet=255.255.255.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dhcp) + c.manualGateway + c.gateway + c.subnet +
                     (c.updating ? " updating" : ""));
        Set(master, "UseDhcp", c.dhcp);
        Set(master, "ManualGateway", c.manualGateway);
        Set(master, "Gateway", c.gateway);
        Set(master, "Subnet", c.subnet);
        std::unique_ptr<CNGDevice> device = Make("master");
        CKeyValueMessage message;
        // The running update is remembered by the device object, so it has to be begun on the same
        // object that then builds the address request. The message it fills is thrown away.
        if (c.updating) device->BeginUpdateFirmware("", "", message);
        message = CKeyValueMessage();
        std::string error;
        ASSERT_TRUE(AsMaster(*device).SetReaderAddress(error, message, 0, 0));
        std::string text = Joined(message);
        // Cuts off the keys before "UseDHCP", which do not vary here. If the key were missing,
        // find would return npos and substr would throw, which also fails the test.
        EXPECT_EQ(text.substr(text.find("UseDHCP")), c.tail);
    }
}

// Each row spoils one thing and expects a refusal with an untouched message. The force argument is
// 1, so the address is required even where DHCP would make it optional.
TEST_F(DeviceRequestTest, AddressRequestRefusals) {
    struct Case {
        const char* kind;
        std::function<void()> prepare;
        const char* error;
    };
    // The texts are compared exactly, and the two kinds differ: "Invalid Ip configuration" for the
    // RF master, "Invalid IP configuration" for the ESPA device. An empty text still means a
    // refusal, either of a stored value or for want of a usable adapter.
    const Case cases[] = {
        {"master", [&] { Set(master, "Neuron", "0"); }, "Invalid mac address"},
        {"master", [&] { Set(master, "IpAdress", "0.0.0.0"); }, "Invalid Ip configuration"},
        // A stored address that is none is refused through its declaration (TakeRefusal), not
        // taken as a missing one.
        {"master", [&] { Set(master, "IpAdress", "not an address"); }, ""},
        {"espa",
         [&] {
             Set(espa, "IpAdress", "");
             Set(espa, "UseDhcp", "0");
         },
         "Invalid IP configuration"},
        {"espa", [&] { adapters.clear(); }, ""},  // no adapter: no error text
        {"master",
         [&] {
             adapters = {{"192.0.2.10", "255.255.255.255"}};
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Has to run before Make, which loads the record as it is then.
        c.prepare();
        std::unique_ptr<CNGDevice> device = Make(c.kind);
        CKeyValueMessage message;
        std::string error;
        EXPECT_FALSE(AsMaster(*device).SetReaderAddress(error, message, 1, 1));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(message.Count(), 0u);
        EXPECT_EQ(message.GetName(), "");
        // The rows spoil the store or the adapter list, so the fixture is rebuilt for the next
        // one. The last SetUp is matched by the TearDown that the test framework calls. The
        // prepare functions read the record ids when they are called and so use those of the new
        // fixture.
        TearDown();
        SetUp();
    }
    // A record that is gone.
    RavikNG::CRFReader orphan(store, 999999, services);
    orphan.SetDeviceId("00:0A:0B:00:00:01");
    CKeyValueMessage message;
    std::string error;
    EXPECT_FALSE(orphan.SetReaderAddress(error, message, 0, 0));
    EXPECT_EQ(error, "Invalid Reader");
    // Gets no device id and still reports the missing record, with the ESPA device's own text.
    RavikNG::CEspaDevice lost(store, 999999, services);
    EXPECT_FALSE(lost.SetReaderAddress(error, message, 0, 0));
    EXPECT_EQ(error, "Invalid ESPA Device");
}

TEST_F(DeviceRequestTest, ServerAddressSkipsAdaptersThatCannotReachTheMaster) {
    struct Case {
        std::vector<RavikNG::MasterNetwork::Adapter> adapters;
        std::string route;  // preferred source toward the master
        bool ok;
        std::string address, mask;
    };
    const Case cases[] = {
        // A /32 adapter listed first no longer hides the master's own subnet.
        {{{"10.1.1.1", "255.255.255.255"}, {"192.0.2.10", "255.255.255.0"}},
         "",
         true,
         "192.0.2.10",
         "255.255.255.0"},
        {{{"10.1.1.1", "255.255.0.0"}, {"192.0.2.10", "255.255.255.0"}},
         "",
         true,
         "192.0.2.10",
         "255.255.255.0"},
        // Behind a router: the routing table's source address.
        {{{"10.1.1.1", "255.255.0.0"}, {"172.16.0.9", "255.255.255.0"}},
         "172.16.0.9",
         true,
         "172.16.0.9",
         "255.255.255.0"},
        // No route: the first usable adapter.
        {{{"10.1.1.1", "255.255.255.255"}, {"172.16.0.9", "255.255.255.0"}},
         "",
         true,
         "172.16.0.9",
         "255.255.255.0"},
        {{}, "", false, "", ""},
        {{{"10.1.1.1", "255.255.255.254"}}, "", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        adapters = c.adapters;
        // Stands in for the routing table and gives the row's answer whatever the target; an empty
        // text means no route. It refers to the current row and is replaced at the next one.
        network.preferredSource = [&](uint32_t) { return c.route; };
        std::unique_ptr<CNGDevice> device = Make("master");
        std::string address, mask;
        EXPECT_EQ(AsMaster(*device).GetServerAddress(address, mask), c.ok);
        // On failure the two output texts are not specified, so they are left unchecked.
        if (c.ok) {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(mask, c.mask);
        }
    }
}

TEST_F(DeviceRequestTest, ServerAddressRequestAddsTheArpEntryAndGoesOnWithoutIt) {
    std::unique_ptr<CNGDevice> device = Make("master");
    CKeyValueMessage message;
    ASSERT_TRUE(AsMaster(*device).SetServerAddressRequest(message));
    // Exactly one entry, the master's address followed by its device id, so a second or repeated
    // call would fail too.
    EXPECT_EQ(arpEntries, std::vector<std::string>{"192.0.2.50 00:0A:0B:00:00:01"});

    // Takes away both helpers at once. The request is still built and just lacks "ServerIP",
    // whereas SetReaderAddress refuses without an adapter. The device is not made again, so the
    // network is evidently asked at each request and not kept from loading.
    network.addArpEntry = [](const std::string&, const std::string&, uint32_t) { return false; };
    adapters.clear();
    message = CKeyValueMessage();
    ASSERT_TRUE(AsMaster(*device).SetServerAddressRequest(message));
    EXPECT_EQ(Joined(message),
              "Type=SetParams|ServerPort=7777|NewIP=192.0.2.50|Destination=00:0A:0B:00:00:01");
}

// Masters are told to answer on the port the tool listens on: the settings' "RXPort", or 7777
// when the settings name no port.
TEST_F(DeviceRequestTest, MastersAreToldThePortTheToolListensOn) {
    // Pairs of stored setting and port sent. Empty, 0, 70000 and -1 are no usable ports and fall
    // back to 7777; they do not refuse the request as a bad device field does.
    const std::pair<const char*, const char*> cases[] = {
        {"17777", "17777"}, {"", "7777"}, {"0", "7777"}, {"70000", "7777"}, {"-1", "7777"}};
    for (const auto& [setting, port] : cases) {
        SCOPED_TRACE(setting);
        // Record 1 holds the settings. The value is set before the devices are made.
        Set(1, "RXPort", setting);
        for (const char* kind : {"master", "espa"}) {
            std::unique_ptr<CNGDevice> device = Make(kind);
            // Three requests carry the port, under two keys: "ReplyPort" in the address request
            // and "ServerPort" in the other two. They must agree, or a master would answer to
            // different ports.
            CKeyValueMessage server, address, parameters;
            std::string error;
            ASSERT_TRUE(AsMaster(*device).SetServerAddressRequest(server));
            ASSERT_TRUE(AsMaster(*device).SetReaderAddress(error, address, 0, 0));
            ASSERT_TRUE(device->SetParametersRequest(parameters));
            EXPECT_EQ(server.GetString("ServerPort"), port) << kind;
            EXPECT_EQ(address.GetString("ReplyPort"), port) << kind;
            EXPECT_EQ(parameters.GetString("ServerPort"), port) << kind;
        }
    }
}

// "EventServerPort" of the parameters request: a port of 1 to 65535 goes out as stored; one past
// it is refused for both kinds of master (never cut to its low 16 bits); without an event server
// both get 65535.
TEST_F(DeviceRequestTest, EventServerPortByKindOfMaster) {
    struct Case {
        // An empty "sent" means that the request must be refused.
        std::string device, eventServer, stored, sent;
    };
    // Cut to 16 bits, 70000 would become 4464, a valid but wrong port, and 4294967295 would become
    // 65535, the value that stands for no event server. With the event server off the stored port
    // is not judged, so 70000 does no harm there.
    const std::vector<Case> cases = {
        {"master", "1", "70000", ""},      {"master", "1", "4294967295", ""}, {"master", "1", "7011", "7011"},
        {"master", "0", "70000", "65535"}, {"espa", "1", "70000", ""},        {"espa", "1", "65535", "65535"},
        {"espa", "0", "70000", "65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device + " EventServer=" + c.eventServer + " EventServerPort=" + c.stored);
        const uint32_t id = c.device == "master" ? master : espa;
        Set(id, "EventServer", c.eventServer);
        Set(id, "EventServerPort", c.stored);
        // A valid address leaves the port as the one possible reason for a refusal.
        Set(id, "EventServerIP", "192.0.2.99");
        std::unique_ptr<CNGDevice> device = Make(c.device);
        ASSERT_TRUE(device);
        CKeyValueMessage message;
        EXPECT_EQ(device->SetParametersRequest(message), !c.sent.empty());
        EXPECT_EQ(message.GetString("EventServerPort"), c.sent);
        // Both sides are truth values: the refusal text must name the field and the quoted value
        // exactly when nothing was to be sent. It uses the label "Event Server Port", not the
        // stored key.
        EXPECT_EQ(device->TakeRefusal().find("Event Server Port \"" + c.stored + "\"") != std::string::npos,
                  c.sent.empty());
    }
}

// The counter is not reset here, so the test compares two drawn ids with each other and expects no
// particular number. A caller's id is passed on as text, "beef" included.
TEST_F(DeviceRequestTest, RequestIdsComeFromTheCounterOrTheCaller) {
    std::unique_ptr<CNGDevice> device = Make("ir");
    CKeyValueMessage first, second, given;
    device->ResetRequest("", first);
    device->ResetRequest("", second);
    device->ResetRequest("beef", given);
    EXPECT_NE(first.GetString("RequestId"), second.GetString("RequestId"));
    EXPECT_EQ(given.GetString("RequestId"), "beef");
}

// The start-up text goes out whole, a line per key, or not at all: a line past the display's
// 20 characters, a fifth line, a control character (a carriage return too) is refused, never cut.
TEST_F(DeviceRequestTest, DisplayLinesGoOutWholeOrNotAtAll) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;  // empty: refused
    };
    // Exactly 20 characters still fit; 24 and 25 do not. An empty line keeps its place: "a",
    // nothing, "c" puts "c" on the third line instead of moving it up. An empty text is valid and
    // blanks the four lines.
    const Case cases[] = {
        {"Hello", {"Hello", "    ", "    ", "    "}},
        {"", {"    ", "    ", "    ", "    "}},
        {"a\n\nc", {"a", "    ", "c", "    "}},
        {"1\n2\n3\n12345678901234567890", {"1", "2", "3", "12345678901234567890"}},
        {"abcdefghijklmnopqrstuvwxy\nnext", {}},
        {"a\nb\nc\nd\ne", {}},
        {"1\n2\n3\n123456789012345678901234", {}},
        {"cr\r\nlf", {}},
    };
    // One device serves all rows although the text changes after loading, because the display
    // request reads "StartupText" when it is built.
    std::unique_ptr<CNGDevice> device = Make("rdu");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Set(rdu, "StartupText", c.text);
        CKeyValueMessage message;
        const bool built = dynamic_cast<RavikNG::CSlaveRDU&>(*device).DisplayRequest(message);
        EXPECT_EQ(built, !c.lines.empty());
        // A refusal must leave no keys behind and must name the field. There are no lines to
        // compare then, so the row ends here.
        if (!built) {
            EXPECT_EQ(message.Count(), 0u);
            EXPECT_NE(device->TakeRefusal().find("StartupText"), std::string::npos);
            continue;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(message.GetString("RduLine" + std::to_string(i + 1)), c.lines[static_cast<size_t>(i)]);
    }
}

// The date and time requests read the device clock in the local zone at each build: across the
// spring and autumn changes of Europe/Berlin, the plain request and a master's parameters.

TEST_F(DeviceRequestTest, DateAndTimeFollowTheLocalClockAcrossDaylightSaving) {
    struct Case {
        std::time_t utc;
        const char* date;
        const char* time;
    };
    // The expected texts hold for Europe/Berlin. 1711846799 is 00:59:59 UTC, an hour ahead gives
    // 01:59:59; one second later the offset is two hours and 01:00:00 UTC becomes 03:00:00. In
    // autumn the offset falls back at the same UTC time, so 02:59:59 is followed by 02:00:00. Both
    // days are Sundays, hence the weekday 0.
    const Case cases[] = {
        {1711846799, "03/31/2024 0", "01:59:59"},  // the last second of winter time
        {1711846800, "03/31/2024 0", "03:00:00"},  // summer time: 02:00 to 02:59 do not exist
        {1729990799, "10/27/2024 0", "02:59:59"},  // the last second of summer time
        {1729990800, "10/27/2024 0", "02:00:00"},  // winter time again: that hour once more
    };
    std::unique_ptr<CNGDevice> device = Make("master");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc);
        // Moves the fixture's clock under an existing device, which shows that the time is read at
        // each build and not kept from an earlier one.
        deviceTime = c.utc;
        CKeyValueMessage dateTime, parameters;
        ASSERT_TRUE(device->SetDateTimeRequest(dateTime));
        ASSERT_TRUE(device->SetParametersRequest(parameters));
        for (const CKeyValueMessage* message : {&dateTime, &parameters}) {
            EXPECT_EQ(message->GetString("Date"), c.date);
            EXPECT_EQ(message->GetString("Time"), c.time);
        }
    }
}

// A stored value past its declaration is never left out or cut: the request is refused whole,
// naming the device, the field and the value.
TEST_F(DeviceRequestTest, StoredValuesPastTheirDeclarationRefuseTheRequest) {
    struct Case {
        const char* device;
        uint32_t id;
        const char* key;
        const char* value;
    };
    // Several values sit just outside a range or would turn into a plausible one if cut: 256 is
    // one past a byte, and 4294967296 is 2 to the power of 32, which 32 bits would turn into 0.
    // Others are negative, not numeric, or neither 0 nor 1 for a switch.
    const Case cases[] = {
        {"ir", ir, "RSSIThreshold", "256"},
        {"ir", ir, "MaxNoise", "-1"},
        {"ir", ir, "MaxNoise", "256"},
        {"ir", ir, "BuzzerStyle", "-1"},
        {"ir", ir, "BuzzerStyle", "4294967296"},
        {"rfslave", rfSlave, "EventsOnly", "7"},
        {"rfslave", rfSlave, "Sensitivity", "-3"},
        {"rdu", rdu, "BuzzerStyle", "4"},
        {"lfprimary", lfPrimary, "FacilityCode", "zz"},
        {"lfprimary", lfPrimary, "FacilityCode", "1FFFFFFFF"},
        {"lfprimary", lfPrimary, "FacilityCode", "-1"},
        {"lfprimary", lfPrimary, "WigandBitLength", "-1"},
        {"lfprimary", lfPrimary, "WigandBitLength", "abc"},
        {"lfprimary", lfPrimary, "WigandBitLength", "99999"},
        {"prox", prox, "Shabbat", "2"},
        {"master", master, "UseDhcp", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // The old value is put back at the end of the row. Several rows share a record, and a bad
        // value left behind would refuse the next request for the wrong reason.
        const std::string kept = Get(c.id, c.key);
        Set(c.id, c.key, c.value);
        std::unique_ptr<CNGDevice> device = Make(c.device);
        CKeyValueMessage message;
        std::string error;
        // "UseDhcp" is not part of the parameters request; it goes out with the address request,
        // so that is the one which has to refuse it.
        const bool built = std::string(c.key) == "UseDhcp"
                               ? AsMaster(*device).SetReaderAddress(error, message, 0, 0)
                               : device->SetParametersRequest(message);
        EXPECT_FALSE(built);
        EXPECT_EQ(message.Count(), 0u);
        // The refusal names "RSSIThreshold" by its label "RSSI Filter"; the other fields in this
        // table are named by their stored key.
        const std::string field = std::string(c.key) == "RSSIThreshold" ? "RSSI Filter" : c.key;
        EXPECT_NE(device->TakeRefusal().find(field + " \"" + c.value + "\""), std::string::npos);
        Set(c.id, c.key, kept);
    }
}

}  // namespace
}  // namespace devicetest
