// Synchronisation steps, their results and their retries.
#include <gtest/gtest.h>

#include <functional>

#include "manager_fixture.h"

using namespace managertest;

namespace {

// Adds nothing to ManagerTest. The tests share its pattern: a call on the manager, then
// SentTypes() or Sent() to take out what was sent since the last look, then the notices in sink.
// An empty SentTypes() therefore speaks only of the calls since the previous check.
class SyncTest : public ManagerTest {};

// Which requests each step sends for which device.
TEST_F(SyncTest, StepsSendTheirRequests) {
    // types holds the message types in sending order, separated by blanks; an empty string means
    // the step must send nothing.
    struct Case {
        const char* what;
        uint32_t device;
        int step;
        std::string types;
    };
    // The address step is for masters only: a slave such as ir gets no IPChangeRequest. For the
    // RDU the parameter step sends two messages, SetParams first and then the Command with its
    // display lines. The last row asks for step 7, one past kStepParametersRead (6), which must be
    // ignored rather than fail.
    const std::vector<Case> cases = {
        {"address of an RF master", master, RavikNG::kStepAddress, "IPChangeRequest"},
        {"address of an ESPA interface", espa, RavikNG::kStepAddress, "IPChangeRequest"},
        {"address of a slave", ir, RavikNG::kStepAddress, ""},
        {"parameters of a reader", ir, RavikNG::kStepParametersSent, "SetParams"},
        {"parameters and display of an RDU", rdu, RavikNG::kStepParametersSent, "SetParams Command"},
        {"read back", io, RavikNG::kStepParametersRead, "GetParams"},
        {"no such step", master, RavikNG::kStepParametersRead + 1, ""},
    };
    for (const Case& c : cases) {
        manager->SyncDevice(c.device, c.step);
        EXPECT_EQ(SentTypes(), c.types) << c.what;
    }
    // An id without a device object is ignored as quietly as an unknown step.
    manager->SyncDevice(424242, RavikNG::kStepParametersSent);
    EXPECT_EQ(SentTypes(), "");
    // Address changes go out by broadcast, the rest to the master's address.
    destinations.clear();
    // destinations was cleared just before, so index 0 belongs to the address change and index 1
    // to the read back. The ports differ as well as the addresses: 7011 for the broadcast, 7778
    // for the request to the master.
    manager->SyncDevice(master, RavikNG::kStepAddress);
    manager->SyncDevice(ir, RavikNG::kStepParametersRead);
    Sent();
    ASSERT_EQ(destinations.size(), 2u);
    EXPECT_EQ(destinations[0].sin_addr.s_addr, htonl(INADDR_BROADCAST));
    EXPECT_EQ(ntohs(destinations[0].sin_port), 7011);
    EXPECT_EQ(ntohs(destinations[1].sin_port), 7778);
    // Notices come from results, not from requests; a caller can't take silence here for success.
    EXPECT_TRUE(sink.Lines().empty()) << "sending reports nothing";
}

// The device objects the manager makes read the machine through the services it was given: the
// clock dates their requests, the network gives the tool's address and host name.
TEST_F(SyncTest, DevicesReadTheMachineTheManagerWasGiven) {
    // Moving the clock by one minute tells this clock apart from one stuck at kFixedNow: the time
    // below must read 14:08:09, where the unmoved clock would give 14:07:09.
    deviceTime = devicetest::kFixedNow + 60;
    manager->SyncDevice(master, 4);
    manager->SyncDevice(master, 5);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // The first message is the address request of step 4, which carries the tool's host name and
    // reply address; the second is the parameter message of step 5, which carries the server
    // address, date and time.
    EXPECT_EQ(sent[0].GetString("Source"), "corvel-test");
    EXPECT_EQ(sent[0].GetString("ReplyIP"), "192.0.2.10");
    EXPECT_EQ(sent[1].GetString("ServerIP"), "192.0.2.10");
    EXPECT_EQ(sent[1].GetString("Date"), "03/05/2024 2");
    EXPECT_EQ(sent[1].GetString("Time"), "14:08:09");
}

// An address change the master refuses to build (no address, no DHCP) stops the chain silently.
TEST_F(SyncTest, RefusedAddressStepReportsNothing) {
    // Both fields must be set: with DHCP on, a master needs no stored address and the step would
    // not be refused. ReloadDevice then makes the device object take up the changed record.
    Set(master, "IpAdress", "");
    Set(master, "UseDhcp", "0");
    manager->ReloadDevice(master);
    manager->SyncDevice(master, RavikNG::kStepAddress);
    EXPECT_EQ(SentTypes(), "");
    // Unlike a stored value past its limits, which gives a result notice with a reason, a missing
    // address leaves no notice at all.
    EXPECT_TRUE(sink.Lines().empty());
}

// A step whose stored values are past their declaration sends nothing of the step and ends the
// device's synchronisation at once (no try left) with a reason naming the device, the field and
// the value; once the value is mended the step sends. Event-server and gateway addresses no device
// can use are refused as the master's own address is; so is an id no device can have.
TEST_F(SyncTest, StoredValuesPastTheirLimitsAreNeverSent) {
    // stored is written before the step and mended after it. mended names just the fields that
    // cure the case, so everything else in stored stays in the record for later cases on the same
    // device.
    struct Case {
        const char* what;
        uint32_t device;
        int step;
        std::vector<std::pair<std::string, std::string>> stored, mended;
        std::string reason;
    };
    // Valid event-server settings to build a case on, so that the one bad value added to them is
    // the only cause of a refusal.
    const std::vector<std::pair<std::string, std::string>> server = {
        {"EventServer", "1"}, {"EventServerPort", "7012"}, {"Subnet", "255.255.255.0"}};
    // Takes the case's own pairs by value and returns them with the shared settings in front.
    const auto with = [&server](std::vector<std::pair<std::string, std::string>> more) {
        // The shared pairs must come first because the loop writes pairs in order and the last one
        // wins: EventServerPort is set to 7012, then to 70000. Appended at the end, they would
        // overwrite the bad value and the case would test nothing.
        more.insert(more.begin(), server.begin(), server.end());
        return more;
    };
    const std::vector<Case> cases = {
        {"event server port above 16 bits",
         master,
         RavikNG::kStepParametersSent,
         with({{"EventServerIP", "192.0.2.99"}, {"EventServerPort", "70000"}}),
         {{"EventServerPort", "7012"}},
         "Master: Event Server Port \"70000\" is not a whole number from 1 to 65535."},
        {"event server port 0",
         master,
         RavikNG::kStepParametersSent,
         {{"EventServer", "1"}, {"EventServerPort", "0"}},
         {{"EventServer", "0"}},
         "Master: Event Server Port \"0\" is not a whole number from 1 to 65535."},
        {"ESPA's port",
         espa,
         RavikNG::kStepParametersSent,
         {{"EventServerPort", "70000"}},
         {{"EventServerPort", "4464"}},
         "Pager interface: Event Server Port \"70000\" is not a whole number from 1 to 65535."},
        {"event server address of three parts",
         master,
         RavikNG::kStepParametersSent,
         with({{"EventServerIP", "10.1.0"}}),
         {{"EventServerIP", "192.0.2.99"}},
         "Master: Event Server IP \"10.1.0\" is no address of four parts from 0 to 255."},
        {"event server at the subnet's broadcast",
         master,
         RavikNG::kStepParametersSent,
         with({{"EventServerIP", "192.0.2.255"}}),
         {{"EventServerIP", "192.0.2.99"}},
         "Master: Event Server IP \"192.0.2.255\" is a broadcast address: no device can be reached at it."},
        {"event server at the broadcast of the PC's subnet",
         master,
         RavikNG::kStepParametersSent,
         {{"EventServer", "1"},
          {"EventServerPort", "7012"},
          {"EventServerIP", "192.0.2.255"},
          {"Subnet", ""}},
         {{"EventServerIP", "192.0.2.99"}},
         "Master: Event Server IP \"192.0.2.255\" is a broadcast address: no device can be reached at it."},
        {"event server for all",
         master,
         RavikNG::kStepParametersSent,
         with({{"EventServerIP", "255.255.255.255"}}),
         {{"EventServerIP", "192.0.2.99"}},
         "Master: Event Server IP \"255.255.255.255\" is a broadcast address: no device can be reached at "
         "it."},
        {"event server none",
         master,
         RavikNG::kStepParametersSent,
         with({{"EventServerIP", "0.0.0.0"}}),
         {{"EventServerIP", "192.0.2.99"}},
         "Master: Event Server IP \"0.0.0.0\" is no address: 0.0.0.0 reaches no device."},
        {"gateway at a broadcast",
         master,
         RavikNG::kStepAddress,
         {{"Subnet", "255.255.0.0"}, {"ManualGateway", "1"}, {"Gateway", "192.0.255.255"}},
         {{"Gateway", "192.0.2.1"}},
         "Master: Gateway \"192.0.255.255\" is a broadcast address: no device can be reached at it."},
        {"RSSI filter",
         ir,
         RavikNG::kStepParametersSent,
         {{"RSSIThreshold", "256"}},
         {{"RSSIThreshold", "255"}},
         "00:0A:0B:00:00:02: RSSI Filter \"256\" is not a whole number from 0 to 255."},
        {"noise filter",
         ir,
         RavikNG::kStepParametersSent,
         {{"MaxNoise", "300"}},
         {{"MaxNoise", "255"}},
         "00:0A:0B:00:00:02: MaxNoise \"300\" is not a whole number from 0 to 255."},
        {"LF facility code",
         lfPrimary,
         RavikNG::kStepParametersSent,
         {{"FacilityCode", "zz"}},
         {{"FacilityCode", "1A"}},
         "00:00:0B:00:00:08: FacilityCode \"zz\" is not hexadecimal digits from 0 to FF."},
        {"broadcast address",
         master,
         RavikNG::kStepAddress,
         {{"IpAdress", "192.0.2.255"}, {"Subnet", "255.255.255.0"}},
         {{"IpAdress", "192.0.2.50"}},
         "Master: IP Address \"192.0.2.255\" is a broadcast address: no device can be reached at it."},
        {"address for all",
         master,
         RavikNG::kStepAddress,
         {{"IpAdress", "255.255.255.255"}},
         {{"IpAdress", "192.0.2.50"}},
         "Master: IP Address \"255.255.255.255\" is a broadcast address: no device can be reached at it."},
        {"network address",
         master,
         RavikNG::kStepAddress,
         {{"IpAdress", "192.0.2.0"}, {"Subnet", "255.255.255.0"}},
         {{"IpAdress", "192.0.2.50"}},
         "Master: IP Address \"192.0.2.0\" is the network address of its subnet: no device can be reached at "
         "it."},
        {"mask with a gap",
         master,
         RavikNG::kStepAddress,
         {{"Subnet", "255.0.255.0"}},
         {{"Subnet", "255.255.255.0"}},
         "Master: Subnet Mask \"255.0.255.0\" is no subnet mask: its ones must all come first, as in "
         "255.255.255.0."},
        {"display line with markup",
         rdu,
         RavikNG::kStepParametersSent,
         {{"StartupText", "Hello\nTom & Jerry</RduLine2>"}},
         {{"StartupText", "Hello\nTom and Jerry"}},
         "00:0A:0B:00:00:07: StartupText \"Hello\\x0ATom & Jerry</RduLine2>\" holds a character the device "
         "cannot take: &."},
        {"slave id with colons",
         io,
         RavikNG::kStepParametersSent,
         {{"Name", "Door unit"}, {"Neuron", "00:00:00:D4:E5:F6"}},
         {{"Neuron", "000000D4E5F6"}},
         "Door unit: Neuron \"00:00:00:D4:E5:F6\" is not hexadecimal digits from 1 to FFFFFFFFFFFF."},
        {"slave id of 13 digits",
         io,
         RavikNG::kStepParametersRead,
         {{"Name", "Door unit"}, {"Neuron", "0000000D4E5F6"}},
         {{"Neuron", "000000D4E5F6"}},
         "Door unit: Neuron \"0000000D4E5F6\" is not hexadecimal digits from 1 to FFFFFFFFFFFF."},
    };
    // The fixture is not rebuilt between cases, so a case that was left unmended would make later
    // ones on that device fail for the wrong reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [key, value] : c.stored) Set(c.device, key, value);
        manager->ReloadDevice(c.device);
        // Result lines of earlier cases stay in the recorder, so the check is for exactly one more
        // than before.
        const size_t before = sink.Lines("result").size();
        manager->SyncDevice(c.device, c.step);
        EXPECT_EQ(SentTypes(), "");
        const std::vector<std::string> results = sink.Lines("result");
        ASSERT_EQ(results.size(), before + 1);
        // The reason starts with the device's name, or with its id in colon form when it has none,
        // and quotes the stored value as it stands.
        EXPECT_EQ(results.back(), "result " + std::to_string(c.device) + " step=" + std::to_string(c.step) +
                                      " result=0 text=" + c.reason);
        // 3 is the count that three retries leave behind, so setting it at once keeps a refusal
        // that no repetition can cure from being retried.
        EXPECT_EQ(Get(c.device, "SyncAttempt"), "3") << "no try is left";
        // The wrappers send nothing either (the display's lines are no parameter).
        if (c.step == RavikNG::kStepParametersSent && c.device != rdu) manager->SetParameters(c.device);
        if (c.step == RavikNG::kStepAddress) {
            // The direct call must refuse the address as the step did, and tell its caller so by
            // returning false.
            EXPECT_FALSE(manager->SetDeviceAddress(c.device, 1, 0));
        }
        EXPECT_EQ(SentTypes(), "");

        for (const auto& [key, value] : c.mended) Set(c.device, key, value);
        manager->ReloadDevice(c.device);
        // The count left at 3 limits retries only: a newly requested step still sends once the
        // value is valid.
        manager->SyncDevice(c.device, c.step);
        // Only checks that something was sent, since the cases cover different steps with
        // different message types.
        EXPECT_NE(SentTypes(), "");
    }
}

// Whatever built it, a message one of whose values holds a tag character is never sent.
TEST_F(SyncTest, AValueWithMarkupIsNeverSent) {
    // The message is built by hand and passes no check of a device object, so the refusal has to
    // come from SendRequest itself. Sent as it is, the value would close its own tag early and add
    // a second Type reading Reset.
    RavikNG::CKeyValueMessage message;
    message.SetName("Ravik");
    message.SetString("Type", "SetParams");
    message.SetString("Name", "a</Type><Type>Reset");
    manager->SendRequest(master, message, false);
    EXPECT_EQ(SentTypes(), "");
    message.SetString("Name", "Gate 1");
    // The same message object goes out once Name is replaced, which shows that the value alone was
    // the cause.
    manager->SendRequest(master, message, false);
    EXPECT_EQ(SentTypes(), "SetParams");
}

// A failing step is sent again three times; the fourth failure is reported and nothing more is
// sent. A success resets the count and always reads "Successful".
TEST_F(SyncTest, FailedStepRetriesThreeTimes) {
    // Traced through: this first request, then failures 1 to 3 each send GetParams again and raise
    // the count to 3. Failure 4 finds the count used up and sends nothing, so the device gets four
    // requests in all.
    manager->SyncDevice(ir, RavikNG::kStepParametersRead);
    EXPECT_EQ(SentTypes(), "GetParams");
    for (int attempt = 1; attempt <= 4; ++attempt) {
        manager->ReportOperationResult(ir, RavikNG::kStepParametersRead, 0, "Fail to synchronize Rssi");
        EXPECT_EQ(SentTypes(), attempt <= 3 ? "GetParams" : "") << "failure " << attempt;
    }
    EXPECT_EQ(Get(ir, "SyncAttempt"), "3");
    // Each of the four failures gives a notice, including the three that are followed by a retry.
    EXPECT_EQ(sink.Lines("result").size(), 4u);
    EXPECT_EQ(sink.Lines().back(),
              "result " + std::to_string(ir) + " step=6 result=0 text=Fail to synchronize Rssi");

    // The caller's text is dropped on success, and the count returns to 0 so that a later failure
    // has its three retries again.
    manager->ReportOperationResult(ir, RavikNG::kStepParametersRead, 1, "ignored text");
    EXPECT_EQ(Get(ir, "SyncAttempt"), "0");
    EXPECT_EQ(sink.Lines().back(), "result " + std::to_string(ir) + " step=6 result=1 text=Successful");
    EXPECT_EQ(SentTypes(), "");
}

// Transfer results (steps 1 to 3) neither count attempts nor repeat anything.
TEST_F(SyncTest, TransferResultsDoNotRetry) {
    for (uint32_t step : {RavikNG::kStepImageRead, RavikNG::kStepImageWrite, RavikNG::kStepFirmware})
        manager->ReportOperationResult(master, step, 0, "failed");
    EXPECT_EQ(Get(master, "SyncAttempt"), "0");
    EXPECT_EQ(SentTypes(), "");
    // Each failed transfer is still reported once; only the counting and repeating are left out.
    EXPECT_EQ(sink.Lines("result").size(), 3u);
}

// A result text longer than the record holds is cut, never written past.
TEST_F(SyncTest, LongResultTextIsCut) {
    // Of the 400 characters the first 255 arrive and 145 are dropped; the notice itself must still
    // be delivered, with its other fields intact.
    manager->ReportOperationResult(master, RavikNG::kStepImageWrite, 0, std::string(400, 'x'));
    ASSERT_EQ(sink.Lines().size(), 1u);
    EXPECT_EQ(sink.Lines()[0],
              "result " + std::to_string(master) + " step=2 result=0 text=" + std::string(255, 'x'));
}

}  // namespace

namespace {

// Covers the manager's direct calls, which act without a synchronisation step.
class WrapperTest : public ManagerTest {};

// The per-device requests: what each sends, and how. A device without an object sends nothing.
TEST_F(WrapperTest, PerDeviceRequests) {
    // call runs one request on the fixture's manager. broadcast applies to each message the call
    // sends and means nothing where pairs is empty.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string pairs;  // "Type/Subtype" of each message sent, blank-separated
        bool broadcast;
    };
    // A message without a Subtype shows as a bare slash at the end, as in "GetParams/".
    // SetParameters on the RDU sends SetParams alone, while the parameter step also sends the
    // display Command. A slave's address can't be set, so that call returns false. The end of a
    // firmware update is announced even though the named file does not exist.
    const std::vector<Case> cases = {
        {"get parameters", [&] { manager->GetParameters(ir); }, "GetParams/", false},
        {"set parameters", [&] { manager->SetParameters(rdu); }, "SetParams/", false},
        {"reset by broadcast", [&] { manager->ResetDevice(master, true, "r7"); }, "Command/Reset", true},
        {"pulse", [&] { manager->PulseDeviceOutput(io); }, "Command/Activate", false},
        {"test", [&] { manager->TestDevice(ir, 3, 1); }, "Command/Test", false},
        {"output", [&] { EXPECT_TRUE(manager->ActivateOutput(master, 2, 0, 500, 0)); }, "Command/Activate",
         false},
        {"date and time", [&] { manager->SendDateTime(espa); }, "SetParams/", false},
        {"end of firmware", [&] { manager->SendEndUpdateFirmware(master, "/nonexistent.fw"); }, "SetParams/",
         false},
        {"address of a master", [&] { EXPECT_TRUE(manager->SetDeviceAddress(master, 1, 0)); },
         "IPChangeRequest/", true},
        {"address of a slave", [&] { EXPECT_FALSE(manager->SetDeviceAddress(ir, 1, 0)); }, "", false},
        {"no object",
         [&] {
             // GetParameters has no return value to report the unknown id with, so only the
             // absence of a message shows it; ActivateOutput returns false.
             manager->GetParameters(424242);
             EXPECT_FALSE(manager->ActivateOutput(424242, 1, 1, 1, 0));
         },
         "", false},
    };
    for (const Case& c : cases) {
        // Without this the addresses of earlier rows would be checked against this row's broadcast
        // flag.
        destinations.clear();
        c.call();
        std::string pairs;
        for (const auto& message : Sent())
            AppendWord(pairs, message.GetString("Type") + "/" + message.GetString("Subtype"));
        EXPECT_EQ(pairs, c.pairs) << c.what;
        // Does not run when nothing was sent; the comparison of pairs covers those rows.
        for (const sockaddr_in& to : destinations)
            EXPECT_EQ(to.sin_addr.s_addr == htonl(INADDR_BROADCAST), c.broadcast) << c.what;
    }
}

// A new device record gets the defaults of its kind; a master takes the DHCP setting.
TEST_F(WrapperTest, NewDeviceGetsItsDefaults) {
    // The setting reaches new devices through the manager's loaded settings, so LoadSystemSettings
    // has to follow the change in the store and come before CreateDevice.
    store.SetInt(1, "UseDhcp", 1);
    manager->LoadSystemSettings();
    const uint32_t added = Add("Ravik RF RDR", {{"Neuron", "000A0B0000D1"}, {"ChangeFirmware", "1"}});
    // The second argument 1 asks for the defaults to be written into the record; with 0 the
    // manager only makes the object from what is stored.
    manager->CreateDevice(added, 1);
    EXPECT_TRUE(manager->DeviceExists(added));
    EXPECT_EQ(Get(added, "IsReader"), "1");
    EXPECT_EQ(Get(added, "UseDhcp"), "1");
    // The record was added with this flag at 1, so the defaults also overwrite a value that is
    // already there.
    EXPECT_EQ(Get(added, "ChangeFirmware"), "0");
    EXPECT_NE(Get(added, "InputName_1"), "");
}

// Once the window is gone, notices are dropped.
TEST_F(WrapperTest, NoticesAfterTheWindowIsGoneAreDropped) {
    // The three calls below would otherwise give a badge, a result and a list notice, one of each
    // kind, and each must cope with having no receiver.
    manager->SetNotifyWindow(nullptr);
    Deliver(*manager,
            Message({{"Type", "BadgeMessage"}, {"DeviceId", "00:0A:0B:00:00:02"}, {"Id", "80000001"}}));
    manager->ReportOperationResult(master, RavikNG::kStepImageWrite, 1, "");
    manager->RemoveDevice(io);
    EXPECT_TRUE(sink.Lines().empty());
}

// The scan request: to every device by broadcast, answers to the scan port of the settings, no
// pending record.
TEST_F(WrapperTest, ScanRequest) {
    // LoadSystemSettings is not called here, yet the request below must name port 7100.
    store.SetInt(1, "RXBPort", 7100);
    manager->DeviceScan();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].GetName(), "Ravik");
    EXPECT_EQ(sent[0].GetString("Type"), "DeviceScan");
    EXPECT_FALSE(sent[0].GetString("Source").empty());
    EXPECT_EQ(sent[0].GetString("ReplyPort"), "7100");
    // Without a request id no answer can be matched to this request, which fits the empty pending
    // list: any number of devices may reply to a broadcast.
    EXPECT_EQ(sent[0].GetString("RequestId"), "");
    EXPECT_EQ(destinations[0].sin_addr.s_addr, htonl(INADDR_BROADCAST));
    EXPECT_EQ(ntohs(destinations[0].sin_port), 7011);
    EXPECT_EQ(PendingCount(), 0u);
}

}  // namespace
