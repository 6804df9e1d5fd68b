// Dispatch of incoming datagrams: badge reports, masters of slaves, announcements, replies.
#include <gtest/gtest.h>

#include "manager_fixture.h"

using namespace managertest;

namespace {

// The tests put these ids into message text, hand it to the manager as if received, and then check
// the notices, queued requests and stored fields. They have to match the ids under which the
// fixture holds `master`, `ir` and `espa`: with a different id, a message would count as coming
// from an unknown device.
const char kMasterMac[] = "00:0A:0B:00:00:01";
const char kIrMac[] = "00:0A:0B:00:00:02";
// The ESPA serves both as a second master for the slave to move to and as the wrong sender of an
// answer.
const char kEspaMac[] = "00:0A:0B:00:00:0A";

// Adds a way to get at a live request id. A reply counts only while its id is pending, so the
// tests fetch the id from the manager instead of making one up. The fixture does not call Start,
// so the tests read queued datagrams and transfers themselves.
class DispatchTest : public ManagerTest {
protected:
    // Sends a request of the device through its synchronisation step and returns its request id.
    std::string Pending(uint32_t device, int step, const std::string& type) {
        manager->SyncDevice(device, step);
        // Takes the request off the send queue, so that a later SentTypes() shows only what the
        // reply set off. The pending entry is kept apart from that queue and can still be found.
        Sent();
        // The result is "" when the step left no request of this type pending, which callers check
        // before they build a reply.
        return PendingId(device, type);
    }
};

// Badge reports of known readers become badge notices; the reader refuses bad ones.
TEST_F(DispatchTest, BadgeReports) {
    struct Case {
        const char* what;
        // Every field but "Type", which the loop puts in front.
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string line;  // "" when refused; R is the reporting reader, B the badge, L the LF unit
    };
    // "Id" is read as hexadecimal: 80000001 becomes 2147483649, which also shows that the top bit
    // does not turn the number negative, and 1234 becomes 4660. An unknown badge is still
    // reported, with record 0, while an unknown reader gives no notice. Missing "Buttons" count as
    // 0. With "Group" and "Data" present, the LF unit is named as the reader in place of the
    // device that sent the report.
    const std::vector<Case> cases = {
        {"known badge",
         {{"DeviceId", kIrMac}, {"Id", "80000001"}, {"Buttons", "1"}},
         "badge reader=R badge=B id=2147483649 buttons=1 kind=2"},
        {"unknown badge",
         {{"DeviceId", kIrMac}, {"Id", "1234"}},
         "badge reader=R badge=0 id=4660 buttons=0 kind=2"},
        {"through an LF unit",
         {{"DeviceId", kIrMac}, {"Id", "80000001"}, {"Group", "19"}, {"Data", "0B000008"}},
         "badge reader=L badge=B id=2147483649 buttons=0 kind=3"},
        {"buttons out of range", {{"DeviceId", kIrMac}, {"Id", "80000001"}, {"Buttons", "4"}}, ""},
        {"unknown reader", {{"DeviceId", "00:0A:0B:00:00:FF"}, {"Id", "80000001"}}, ""},
        {"device id 0", {{"DeviceId", "00:00:00:00:00:00"}, {"Id", "80000001"}}, ""},
    };
    for (const Case& c : cases) {
        // Without this, the lines of earlier cases would be compared again.
        sink.Clear();
        // The table is const, so the type is added to a copy.
        auto pairs = c.pairs;
        pairs.insert(pairs.begin(), {"Type", "BadgeMessage"});
        Deliver(*manager, Message(pairs));
        std::string expected = c.line;
        // Record ids are known only at run time, so the placeholders are filled in here. The
        // search text includes the key, so a letter elsewhere in the line cannot match: "reader=R"
        // loses its last character and gains the id, while "badge=0" matches nothing and stays.
        // The first pair spells out its type because the list's element type is deduced from it.
        for (auto [from, to] : {std::pair<std::string, uint32_t>{"reader=R", ir},
                                {"reader=L", lfPrimary},
                                {"badge=B", badge}}) {
            const size_t at = expected.find(from);
            if (at != std::string::npos)
                expected.replace(at, from.size(), from.substr(0, from.size() - 1) + std::to_string(to));
        }
        // A refused report must give no line at all. A list holding one empty string would be
        // something else, hence the two forms.
        EXPECT_EQ(sink.Lines(),
                  expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected})
            << c.what;
    }
    // A badge report of a slave does not touch its master link.
    EXPECT_EQ(Get(ir, "MasterId"), std::to_string(master));
}

// Only the root "Ravik" (exact case) is read; unparsable text is dropped.
TEST_F(DispatchTest, ForeignRootAndGarbageAreIgnored) {
    // Apart from its root this is a complete report of a known reader, so the spelling of the root
    // is the one reason left for dropping it.
    std::string text = Message({{"Type", "BadgeMessage"}, {"DeviceId", kIrMac}, {"Id", "80000001"}});
    // 7 and 8 are the lengths of "<Ravik>" and "</Ravik>". Both tags change, so the text stays
    // well formed.
    text.replace(text.find("<Ravik>"), 7, "<ravik>");
    text.replace(text.rfind("</Ravik>"), 8, "</ravik>");
    Deliver(*manager, text);
    Deliver(*manager, "no tags at all");
    // A long run of opening brackets with no name and no end: the parser has to give up on it
    // without a notice.
    Deliver(*manager, std::string(1024, '<'));
    // One check covers all three texts, as the sink is not cleared between them.
    EXPECT_TRUE(sink.Lines().empty());
}

// Any other message of a slave names its master in "HostMAC": an unknown master unlinks it, a
// known one becomes its master.
TEST_F(DispatchTest, SlaveFollowsItsMaster) {
    // The ESPA is a master too, so the slave moves to it although the fixture placed it behind
    // another one.
    Deliver(*manager, Message({{"Type", "SystemEvent"}, {"DeviceId", kIrMac}, {"HostMAC", kEspaMac}}));
    EXPECT_EQ(Get(ir, "MasterId"), std::to_string(espa));
    // Moving back gives the slave a valid link again, which the next message then has to remove.
    Deliver(*manager, Message({{"Type", "SystemEvent"}, {"DeviceId", kIrMac}, {"HostMAC", kMasterMac}}));
    EXPECT_EQ(Get(ir, "MasterId"), std::to_string(master));
    Deliver(*manager,
            Message({{"Type", "SystemEvent"}, {"DeviceId", kIrMac}, {"HostMAC", "00:0A:0B:00:00:EE"}}));
    EXPECT_EQ(Get(ir, "MasterId"), "0");
    EXPECT_EQ(Get(ir, "MasterId"), "0");
}

// Scan answers become scan results, also of devices that are not configured.
TEST_F(DispatchTest, ScanAnswers) {
    manager->DeviceScan();  // refreshes this computer's address list
    // Discards the scan's own requests; only the answers matter here.
    Sent();
    // May be empty on a computer without a usable address, in which case the last case is left
    // out.
    const std::vector<std::string> local = manager->GetLocalAddresses();
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string line;  // "" when dropped
    };
    std::vector<Case> cases = {
        {"registered master, foreign server",
         {{"DeviceId", kMasterMac},
          {"DeviceType", "Ravik RF RDR"},
          {"DeviceIP", "192.0.2.50"},
          {"SoftwareVersion", "4.7"},
          {"LocalProc", "1"},
          {"ServerIP", "203.0.113.9"}},
         "scan id=00:0A:0B:00:00:01 mac= ip=192.0.2.50 type=Ravik RF RDR version=4.7 lp=1 foreign=1"},
        {"unconfigured ESPA at 1.1.1.1",
         {{"DeviceId", "00:0A:0B:00:00:77"},
          {"DeviceType", "Ravik ESPA"},
          {"DeviceIP", "1.1.1.1"},
          {"LocalProc", "x"},
          {"ServerIP", "203.0.113.9"}},
         "scan id=00:0A:0B:00:00:77 mac= ip=1.1.1.1 type=Ravik ESPA version= lp=0 foreign=0"},
        {"master without server",
         {{"DeviceId", kMasterMac}, {"DeviceType", "Ravik RF RDR"}, {"DeviceIP", "192.0.2.50"}},
         "scan id=00:0A:0B:00:00:01 mac= ip=192.0.2.50 type=Ravik RF RDR version= lp=0 foreign=0"},
        {"slave behind a master, address from the sender",
         {{"DeviceId", kIrMac},
          {"DeviceType", "Ravik I/O Unit"},
          {"HostMAC", kMasterMac},
          {"LocalProc", "1"},
          {"ServerIP", "203.0.113.9"}},
         "scan id=00:0A:0B:00:00:02 mac=00:0A:0B:00:00:01 ip=192.0.2.50 type=Ravik I/O Unit version= lp=0 "
         "foreign=0"},
        {"unconfigured slave of an unknown master",
         {{"DeviceId", "00:0A:0B:00:00:78"},
          {"DeviceType", "Ravik RF Slave"},
          {"HostMAC", "00:0A:0B:00:00:79"},
          {"SoftwareVersion", "1.2"}},
         "scan id=00:0A:0B:00:00:78 mac=00:0A:0B:00:00:79 ip=192.0.2.50 type=Ravik RF Slave version=1.2 lp=0 "
         "foreign=0"},
        // Answers no device can be: listed with the reason, so that none is added.
        {"master at the broadcast of this computer's subnet",
         {{"DeviceId", "00:0A:0B:00:00:70"}, {"DeviceType", "Ravik RF RDR"}, {"DeviceIP", "192.0.2.255"}},
         "scan id=00:0A:0B:00:00:70 mac= ip=192.0.2.255 type=Ravik RF RDR version= lp=0 foreign=0 "
         "refused=Ravik RF RDR 00:0A:0B:00:00:70: IP Address \"192.0.2.255\" is a broadcast address: no "
         "device "
         "can be reached at it."},
        {"master at 0.0.0.0",
         {{"DeviceId", "00:0A:0B:00:00:71"}, {"DeviceType", "Ravik ESPA"}, {"DeviceIP", "0.0.0.0"}},
         "scan id=00:0A:0B:00:00:71 mac= ip=0.0.0.0 type=Ravik ESPA version= lp=0 foreign=0 "
         "refused=Ravik ESPA 00:0A:0B:00:00:71: IP Address \"0.0.0.0\" is no address: 0.0.0.0 reaches no "
         "device."},
        {"master at an address of three parts",
         {{"DeviceId", "00:0A:0B:00:00:72"}, {"DeviceType", "Ravik RF RDR"}, {"DeviceIP", "192.0.2"}},
         "scan id=00:0A:0B:00:00:72 mac= ip=192.0.2 type=Ravik RF RDR version= lp=0 foreign=0 "
         "refused=Ravik RF RDR 00:0A:0B:00:00:72: IP Address \"192.0.2\" is no address of four parts from 0 "
         "to "
         "255."},
        {"master with the id of all ones",
         {{"DeviceId", "FF:FF:FF:FF:FF:FF"}, {"DeviceType", "Ravik RF RDR"}, {"DeviceIP", "192.0.2.73"}},
         "scan id=FF:FF:FF:FF:FF:FF mac= ip=192.0.2.73 type=Ravik RF RDR version= lp=0 foreign=0 "
         "refused=Ravik RF RDR FF:FF:FF:FF:FF:FF: Neuron \"FFFFFFFFFFFF\" ends in FFFFFFFF, which a master "
         "reads "
         "as any device: no device can have it."},
        {"no device id", {{"DeviceType", "Ravik RF RDR"}, {"DeviceIP", "192.0.2.50"}}, ""},
        {"neither address nor master", {{"DeviceId", kMasterMac}, {"DeviceType", "Ravik RF RDR"}}, ""},
    };
    // front() must not be called on an empty list. This case names one of the computer's own
    // addresses as server, so foreign stays 0 where the first case has 1.
    if (!local.empty())
        cases.push_back(
            {"master served by this computer",
             {{"DeviceId", kMasterMac},
              {"DeviceType", "Ravik RF RDR"},
              {"DeviceIP", "192.0.2.50"},
              {"ServerIP", local.front()}},
             "scan id=00:0A:0B:00:00:01 mac= ip=192.0.2.50 type=Ravik RF RDR version= lp=0 foreign=0"});
    for (const Case& c : cases) {
        sink.Clear();
        auto pairs = c.pairs;
        // Both fields are needed: the pair of type and subtype marks the message as a scan answer.
        pairs.insert(pairs.begin(), {{"Type", "DeviceInfo"}, {"Subtype", "DeviceScan"}});
        Deliver(*manager, Message(pairs));
        // All lines are compared, not just scan lines, so a notice of another kind would fail the
        // case too.
        EXPECT_EQ(sink.Lines(),
                  c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line})
            << c.what;
    }
}

// An answer that echoes a request's id but comes from another device is not the addressed
// device's answer: no result, the request stays pending until its own device answers.
TEST_F(DispatchTest, AnotherDevicesAnswerIsNotTheAddressedOnes) {
    // Leaves one request pending for the master; both answers below carry its id.
    const std::string id = Pending(master, RavikNG::kStepParametersRead, "GetParams");
    ASSERT_FALSE(id.empty());
    // Type and id are right and the ESPA is a known device, so only the sender differs from the
    // addressed one.
    Deliver(*manager, Message({{"Type", "GetParams"}, {"RequestId", id}, {"DeviceId", kEspaMac}}));
    EXPECT_TRUE(sink.Lines("result").empty());
    // The same id must still be there: the wrong answer neither used up the request nor caused a
    // new one.
    EXPECT_EQ(PendingId(master, "GetParams"), id);
    Deliver(*manager, Message({{"Type", "GetParams"}, {"RequestId", id}, {"DeviceId", kMasterMac}}));
    EXPECT_EQ(sink.Lines("result").size(), 1u) << "the master's own answer is taken";
    // Tests for a different id, not for an empty one, because an answer without the expected
    // parameters may be asked again under a new id.
    EXPECT_NE(PendingId(master, "GetParams"), id);
}

// A request never goes to a broadcast, network or zero address: a master stored at one is sent
// nothing, and neither are the devices behind it.
TEST_F(DispatchTest, NoRequestGoesToABroadcastOrNetworkAddress) {
    // The last address and the first address of the subnet, and the broadcast address that belongs
    // to no subnet.
    for (const char* address : {"192.0.2.255", "192.0.2.0", "255.255.255.255"}) {
        SCOPED_TRACE(address);
        Set(master, "IpAdress", address);
        // The manager works with device objects of its own, so the changed record has to be loaded
        // into them before the requests are made.
        manager->ReloadDevice(master);
        manager->SyncDevice(master, RavikNG::kStepParametersRead);
        // The reader sits behind the master and is reached at the master's address, so it must
        // stay silent as well.
        manager->SyncDevice(ir, RavikNG::kStepParametersRead);
        manager->PulseDeviceOutput(master);
        // Reading the types also empties the queue, so each address starts with an empty one.
        EXPECT_EQ(SentTypes(), "");
    }
    // The counter-check: with a usable address the same call does send. Exactly one "GetParams"
    // also shows that the requests held back above were not saved up for later.
    Set(master, "IpAdress", "192.0.2.50");
    manager->ReloadDevice(master);
    manager->SyncDevice(ir, RavikNG::kStepParametersRead);
    EXPECT_EQ(SentTypes(), "GetParams");
}

// A value longer than a scan result's field is cut to 31 characters.
TEST_F(DispatchTest, LongScanValuesAreCut) {
    // 60 characters go in and 31 must come out. The id is not shaped like a device id, yet the
    // answer is still listed.
    Deliver(*manager, Message({{"Type", "DeviceInfo"},
                               {"Subtype", "DeviceScan"},
                               {"DeviceId", std::string(60, 'A')},
                               {"DeviceIP", "1.2.3.4"}}));
    const auto scans = sink.Scans();
    // Stops the test before scans[0] is read from an empty list.
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(std::string(scans[0].DeviceId), std::string(31, 'A'));
}

// A power-up after new firmware resynchronises the device (a master from its address, a slave
// from reading back); the loader's power-up readdresses a master and queues its firmware once.
TEST_F(DispatchTest, PowerUp) {
    // Marks both devices as waiting for new firmware; a power-up with an ordinary version is what
    // clears the mark.
    Set(master, "ChangeFirmware", "1");
    Set(ir, "ChangeFirmware", "1");
    Deliver(*manager, Message({{"Type", "DeviceInfo"},
                               {"Subtype", "PowerUp"},
                               {"DeviceId", kMasterMac},
                               {"SoftwareVersion", "4.7"}}));
    Deliver(*manager, Message({{"Type", "DeviceInfo"},
                               {"Subtype", "PowerUp"},
                               {"DeviceId", kIrMac},
                               {"SoftwareVersion", "2.0"},
                               {"HostMAC", kMasterMac}}));
    // The order follows the two power-ups: first the master's address request, then the slave's
    // reading back. The call also empties the queue, so the count of Sent() further down covers
    // the loader's power-ups alone.
    EXPECT_EQ(SentTypes(), "IPChangeRequest GetParams");
    EXPECT_EQ(Get(master, "ChangeFirmware"), "0");
    EXPECT_EQ(Get(ir, "ChangeFirmware"), "0");

    // The loader runs: address request, firmware transfer queued once.
    manager->SetFirmwareFile(master, "/tmp/new.fw");
    // The version "IAP 1.0" is what sets this message apart from the master's power-up above, and
    // it leads to a different course.
    const std::string iap = Message({{"Type", "DeviceInfo"},
                                     {"Subtype", "PowerUp"},
                                     {"DeviceId", kMasterMac},
                                     {"SoftwareVersion", "IAP 1.0"}});
    Deliver(*manager, iap);
    EXPECT_EQ(manager->QueuedTransferCount(), 1u);
    // Queuing the transfer takes the file name away from the device, and the second power-up adds
    // no further transfer.
    EXPECT_EQ(manager->GetFirmwareFile(master), "");
    Deliver(*manager, iap);
    EXPECT_EQ(manager->QueuedTransferCount(), 1u);
    const auto sent = Sent();
    // One address request for each of the two loader power-ups: the request is repeated, the
    // transfer is not.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].GetString("Type"), "IPChangeRequest");
    EXPECT_EQ(sent[0].GetString("NewIP"), "192.0.2.50");  // forced, whatever DHCP says
    // While the loader runs, a pending firmware change is not taken as done.
    Set(master, "ChangeFirmware", "1");
    Deliver(*manager, iap);
    EXPECT_EQ(Get(master, "ChangeFirmware"), "1");
    // The sink was never cleared, so this covers the whole test: no power-up is told to the
    // window.
    EXPECT_TRUE(sink.Lines().empty());
}

// The reply chain: parameters sent -> read back -> compared; address change -> parameters.
TEST_F(DispatchTest, RepliesAdvanceTheChain) {
    // Starts the chain at step 5; each reply below has to carry the id of the request that is
    // pending at that moment.
    const std::string set = Pending(ir, RavikNG::kStepParametersSent, "SetParams");
    ASSERT_FALSE(set.empty());
    // "HostMAC" names the master the slave already has, so the reply leaves the link as it is.
    const std::string reply =
        Message({{"Type", "SetParams"}, {"DeviceId", kIrMac}, {"RequestId", set}, {"HostMAC", kMasterMac}});
    Deliver(*manager, reply);
    // Nothing in the test asks for this request: the reply alone must have caused it.
    const std::string get = PendingId(ir, "GetParams");
    EXPECT_FALSE(get.empty()) << "step 6 follows step 5";
    EXPECT_EQ(SentTypes(), "GetParams");
    // A wrong reading back fails step 6 with the reader's text and is asked again.
    Deliver(*manager, Message({{"Type", "GetParams"},
                               {"DeviceId", kIrMac},
                               {"RequestId", get},
                               {"HostMAC", kMasterMac},
                               {"RSSIThreshold", "11"},
                               {"NoiseFilter", "200"},
                               {"EventsOnly", "1"},
                               {"BuzzerType", "2"}}));
    EXPECT_EQ(SentTypes(), "GetParams");
    // The repeated request has an id of its own. An answer with the old one would match nothing,
    // so the id is looked up again.
    const std::string again = PendingId(ir, "GetParams");
    // Only "RSSIThreshold" differs from the failed answer, 10 in place of 11, so that value alone
    // decides between failure and success.
    Deliver(*manager, Message({{"Type", "GetParams"},
                               {"DeviceId", kIrMac},
                               {"RequestId", again},
                               {"HostMAC", kMasterMac},
                               {"RSSIThreshold", "10"},
                               {"NoiseFilter", "200"},
                               {"EventsOnly", "1"},
                               {"BuzzerType", "2"},
                               {"Voltage", "3.3"},
                               {"SoftwareVersion", "2.5"}}));
    // Version and voltage are taken over from the reading back that passed.
    EXPECT_EQ(Get(ir, "SoftwareVersion"), "2.5");
    EXPECT_EQ(Get(ir, "Voltage"), "3.3");
    const std::string id = std::to_string(ir);
    // One result for each answered request, in order: sent, read back wrongly, read back
    // correctly.
    EXPECT_EQ(sink.Lines("result"), (std::vector<std::string>{
                                        "result " + id + " step=5 result=1 text=Successful",
                                        "result " + id + " step=6 result=0 text=Fail to synchronize Rssi",
                                        "result " + id + " step=6 result=1 text=Successful",
                                    }));
    EXPECT_EQ(sink.Lines("reply").size(), 3u);
    // rfind with position 0 matches only at the start of the line, so this is a test for a prefix.
    EXPECT_EQ(sink.Lines()[0].rfind("reply ", 0), 0u) << "the reply is told before its result";

    // An address change of the master, answered: step 4 passes and the parameters follow.
    const std::string change = Pending(master, RavikNG::kStepAddress, "IPChangeRequest");
    ASSERT_FALSE(change.empty());
    Deliver(*manager, Message({{"Type", "IPChangeRequest"},
                               {"Subtype", "IPChange"},
                               {"DeviceId", kMasterMac},
                               {"RequestId", change},
                               {"DeviceType", "Ravik RF RDR"},
                               {"DeviceIP", "192.0.2.51"},
                               {"DeviceIPSubnet", "255.255.255.0"},
                               {"Gateway", "0.0.0.0"},
                               {"SoftwareVersion", "4.8"}}));
    EXPECT_EQ(sink.Lines().back(), "result " + std::to_string(master) + " step=4 result=1 text=Successful");
    EXPECT_EQ(Get(master, "SoftwareVersion"), "4.8");
    EXPECT_EQ(Get(master, "IpAdress"), "192.0.2.51");
    // Step 5 follows step 4 by itself, just as step 6 followed step 5 for the reader.
    EXPECT_EQ(SentTypes(), "SetParams");
}

// The voltage of a passing read-back is stored only when it is a reading (a number from 0 to
// 1000); anything else is logged and the stored value stays. The step passes either way.
TEST_F(DispatchTest, ReadBackVoltageOutOfRangeIsNotStored) {
    // What is reported and what is stored afterwards, starting from "7". Both limits, 0 and 1000,
    // are accepted and 1000.5 is not. "1e3" is refused although it would equal 1000, so the form
    // counts as well as the value. An empty voltage is taken over and clears the field.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"12.5", "12.5"}, {"0", "0"},   {"1000", "1000"},     {"", ""}, {"-3", "7"}, {"1000.5", "7"},
        {"abc", "7"},     {"1e3", "7"}, {"99999999999", "7"},
    };
    for (const auto& [reported, stored] : cases) {
        SCOPED_TRACE(reported);
        // An accepted case overwrites the value, so each case puts the starting value back.
        Set(ir, "Voltage", "7");
        debug.clear();
        // The parsed reply goes straight to the handler, past the dispatch, so no pending request
        // is needed. The other parameters match the configuration, which leaves the voltage as the
        // only thing that varies.
        RavikNG::CKeyValueMessage reply;
        reply.FromText(Message({{"DeviceId", kIrMac},
                                {"RSSIThreshold", "10"},
                                {"NoiseFilter", "200"},
                                {"EventsOnly", "1"},
                                {"BuzzerType", "2"},
                                {"Voltage", reported}}));
        std::string error;
        EXPECT_TRUE(manager->HandleParametersReply(ir, reply, error));
        EXPECT_EQ(Get(ir, "Voltage"), stored);
        bool logged = false;
        for (const std::string& line : debug)
            if (line.find("Voltage " + reported + " out of range") != std::string::npos) logged = true;
        // A line is expected exactly when the value was refused: "-3" leaves "7" and is logged,
        // while "12.5" and the empty value are stored without one.
        EXPECT_EQ(logged, stored != reported);
    }
}

// Replies that match no pending request (late, doubled, never asked) reach nobody.
TEST_F(DispatchTest, LateAndDuplicateRepliesAreDropped) {
    const std::string get = Pending(io, RavikNG::kStepParametersRead, "GetParams");
    const std::string reply = Message({{"Type", "GetParams"},
                                       {"DeviceId", "00:0A:0B:00:00:06"},
                                       {"RequestId", get},
                                       {"HostMAC", kMasterMac}});
    Deliver(*manager, reply);
    // The first delivery used up the request, so the identical text no longer finds its id.
    Deliver(*manager, reply);
    EXPECT_EQ(sink.Lines("reply").size(), 1u);
    EXPECT_EQ(sink.Lines("result").size(), 1u);

    // The second half needs an empty sink and a request of its own.
    sink.Clear();
    const std::string late = Pending(io, RavikNG::kStepParametersRead, "GetParams");
    // A request expires when more than 10000 ms have passed; at exactly 10000 it is still waiting.
    // The clock goes from 1000 to 11001, just past that.
    now += 10001;
    // Called by hand because the test has no running thread to do it.
    manager->ExpirePendingRequests();
    Sent();
    // Drops the notice of the time-out itself, so that anything found below must come from the
    // late answer.
    sink.Clear();
    Deliver(*manager, Message({{"Type", "GetParams"},
                               {"DeviceId", "00:0A:0B:00:00:06"},
                               {"RequestId", late},
                               {"HostMAC", kMasterMac}}));
    EXPECT_TRUE(sink.Lines().empty());
}

// Image and firmware replies: local processing off fails step 2; otherwise a transfer is
// queued; a firmware result is reported as step 3.
TEST_F(DispatchTest, TransferReplies) {
    // Registers a request under an id the test chooses, without going through a synchronisation
    // step. Each reply uses up its request, so each call needs a new id.
    const auto send = [&](const std::string& type, const std::string& requestId) {
        manager->SendRequest(
            master,
            [&] {
                // Built in a lambda that is called on the spot, so that the finished message can
                // be passed as an argument.
                RavikNG::CKeyValueMessage message;
                message.SetName("Ravik");
                message.SetString("Type", type);
                message.SetString("RequestId", requestId);
                return message;
            }(),
            false);
        Sent();
    };
    const std::string m = std::to_string(master);
    send("LocalProc", "lp1");
    Deliver(*manager, Message({{"Type", "LocalProc"},
                               {"DeviceId", kMasterMac},
                               {"RequestId", "lp1"},
                               {"LocalProcEnabled", "0"}}));
    EXPECT_EQ(sink.Lines().back(),
              "result " + m + " step=2 result=0 text=Local proc is not enabled for [Master] master device");
    // A failed step 2 must not leave a transfer behind.
    EXPECT_EQ(manager->QueuedTransferCount(), 0u);
    send("LocalProc", "lp2");
    // Without "LocalProcEnabled" local processing counts as on; only the reported "0" above
    // stopped the transfer.
    Deliver(*manager, Message({{"Type", "LocalProc"}, {"DeviceId", kMasterMac}, {"RequestId", "lp2"}}));
    EXPECT_EQ(manager->QueuedTransferCount(), 1u);

    manager->SetFirmwareFile(master, "/tmp/fw.bin");
    send("FieldUpdate", "fu1");
    Deliver(*manager, Message({{"Type", "FieldUpdate"}, {"DeviceId", kMasterMac}, {"RequestId", "fu1"}}));
    // The count is 2 because the image transfer from before is still queued. A "FieldUpdate" reply
    // without "Result" means the device is ready for the file.
    EXPECT_EQ(manager->QueuedTransferCount(), 2u);
    send("FieldUpdate", "fu2");
    // With "Result" present, the same message type reports the outcome of a transfer instead of
    // asking for one.
    Deliver(*manager, Message({{"Type", "FieldUpdate"},
                               {"DeviceId", kMasterMac},
                               {"RequestId", "fu2"},
                               {"Result", "SUCCESS"}}));
    EXPECT_EQ(sink.Lines().back(), "result " + m + " step=3 result=1 text=Successful");
    // Success clears the file name, so the finished firmware is no longer set for the device.
    EXPECT_EQ(manager->GetFirmwareFile(master), "");
    send("FieldUpdate", "fu3");
    Deliver(*manager, Message({{"Type", "FieldUpdate"},
                               {"DeviceId", kMasterMac},
                               {"RequestId", "fu3"},
                               {"Result", "Checksum"}}));
    // Any outcome tried here other than "SUCCESS" fails step 3, and the device's own word is
    // quoted at the end of the text.
    EXPECT_EQ(sink.Lines().back(), "result " + m +
                                       " step=3 result=0 text=Fail to download firmeare"
                                       " The device refused the transfer: Checksum.");
}

}  // namespace
