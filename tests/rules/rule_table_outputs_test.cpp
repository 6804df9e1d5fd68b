// Test and Reset Outputs of the RF rule table against the device simulator: the device manager
// runs on a store of a master with two slaves, each test in a network namespace of its own, and
// the simulator's log of received datagrams shows what reached the devices.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <thread>

#include "net/netns.h"
#include "net/simulator.h"
#include "rule_fixture.h"
#include "support/notice_recorder.h"

namespace rulestest {
namespace {

// These ids are matched in colon form against the simulator's configuration and the SlaveId of
// logged datagrams, while the store records below hold the same digits without colons,
// "00:11:22:33:44:66" here being Neuron "001122334466" there. A change to one spelling has to be
// made in the other too.
const char kMasterNeuron[] = "00:11:22:33:44:55";
const char kSlaveNeuron[] = "00:11:22:33:44:66";
const char kIoNeuron[] = "00:11:22:33:44:77";

// "device Port State Duration" of every "Command"/"Activate" datagram the devices received.
std::vector<std::string> Activations(const nettest::CSimulator& sim) {
    std::vector<std::string> out;
    for (const std::string& line : sim.Received()) {
        const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        // The pairs arrive as an array of two-element arrays. Reading an absent key with [] yields
        // an empty string, so a datagram without a Type or Subtype drops out at the filter instead
        // of failing.
        std::map<std::string, std::string> pairs;
        for (const QJsonValue& pair : entry.value("pairs").toArray())
            pairs[pair.toArray()[0].toString().toStdString()] = pair.toArray()[1].toString().toStdString();
        if (pairs["Type"] != "Command" || pairs["Subtype"] != "Activate") continue;
        // SlaveId is tested with count because its presence is the information: a datagram that
        // carries none is meant for the master itself. It must not be read with [] earlier, since
        // that would insert the key.
        const std::string device = pairs.count("SlaveId") ? pairs["SlaveId"] : "master";
        out.push_back(device + " " + pairs["Port"] + " " + pairs["State"] + " " + pairs["Duration"]);
    }
    return out;
}

// Waits (wide margin) until the devices received at least n activations; returns them all.
std::vector<std::string> WaitActivations(const nettest::CSimulator& sim, size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::vector<std::string> got = Activations(sim);
    // A timeout is not reported here. The shorter list goes back to the caller, whose comparison
    // then fails and prints what did arrive. The result can also hold more than n entries, since
    // the log is read whole on each round.
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got = Activations(sim);
    }
    return got;
}

TEST(RuleTableOutputs, TestAndResetReachTheDevices) {
    // The ASSERT macros return from this lambda only, which works because it returns void.
    nettest::RunInNetns([](nettest::CNetBench& net) {
        CCache store;
        nettest::CNetns& dev = net.AddNamespace();
        ASSERT_TRUE(net.AddVeth({net.Home(), "eth0", "10.1.0.1/24", ""}, {dev, "eth0", "10.1.0.2/24", ""}));
        nettest::CSimulator sim;
        // The master alone has an address, the one given to the device end of the link and stored
        // as its IpAdress. Both slaves are nested below it, so their commands are logged here too.
        ASSERT_TRUE(sim.Start(dev, std::string(R"({"devices": [{"id": ")") + kMasterNeuron +
                                       R"(", "type": "Ravik RF RDR", "ip": "10.1.0.2", "slaves": [{"id": ")" +
                                       kSlaveNeuron + R"(", "type": "Ravik RF Slave"}, {"id": ")" +
                                       kIoNeuron + R"(", "type": "Ravik I/O Unit"}]}]})"));

        // This has to be the first record made, because the next line addresses it as record 1.
        store.CreateRecord("System");
        store.SetString(1, "CurrentUser", "User");  // every user may test outputs
        const uint32_t master = Make(store, "Ravik RF RDR",
                                     {{"Name", "Master"},
                                      {"Neuron", "001122334455"},
                                      {"IpAdress", "10.1.0.2"},
                                      {"Subnet", "255.255.255.0"}});
        const std::string m = std::to_string(master);
        const uint32_t slave =
            Make(store, "Ravik RF Slave", {{"Name", "Slave"}, {"Neuron", "001122334466"}, {"MasterId", m}});
        const uint32_t io =
            Make(store, "Ravik I/O Unit", {{"Name", "IO"}, {"Neuron", "001122334477"}, {"MasterId", m}});
        // One action aimed at this group yields two commands, one for the master and one for the
        // slave.
        const uint32_t pair = Make(store, "Group", {{"Name", "Pair"}, {"MembersPID", "Ravik RF RDR"}});
        store.AddToGroup(pair, master);
        store.AddToGroup(pair, slave);
        // Returns the new action's id as text, ready to be joined into a rule's blank-separated
        // Outputs. Action "255" is expected to arrive as Close and "0" as Open, and Duration is in
        // seconds: "2.5" becomes 2500 in the datagram.
        auto action = [&](const char* port, const char* code, const char* duration, uint32_t devices) {
            return std::to_string(Make(store, "LPOutput",
                                       {{"Name", "A"},
                                        {"Master", m},
                                        {"Port", port},
                                        {"Action", code},
                                        {"Duration", duration},
                                        {"Devices", std::to_string(devices)}}));
        };
        const std::string relay = action("1", "255", "2.5", pair);  // both rules start it
        const std::string release = action("2", "0", "1", io);      // opens for a test
        const std::string noDuration = action("3", "255", "", io);
        // 5000000 seconds are 5,000,000,000 ms, more than the 4,294,967,295 that 32 bits hold.
        const std::string tooLong = action("4", "255", "5000000", io);

        RfDialog d(store, master, "User");
        testsupport::CNoticeRecorder sink;
        d.manager.SetTiming(managertest::FastTiming());
        d.manager.Start(&sink);
        // What the devices had received when the page heard of each rule.
        std::vector<size_t> seenAtSignal;
        QObject::connect(d.table, &CRuleTableBase::listLabelEdited,
                         [&](uint32_t) { seenAtSignal.push_back(Activations(sim).size()); });
        const uint32_t first = MakeRule(store, master, {{"Name", "First"}, {"Outputs", relay}});
        // The relay action is in both selected rules but is expected to run once, so testing them
        // together gives three commands: two for the pair and one for the I/O unit.
        const uint32_t second =
            MakeRule(store, master, {{"Name", "Second"}, {"Outputs", relay + " 0 " + release}});
        d.Add(first);
        d.Add(second);
        d.Add(MakeRule(store, master, {{"Name", "Third"}, {"Outputs", noDuration + " " + tooLong}}));

        // The third rule's actions send nothing: the first two rules' commands, queued after
        // them, are the first to arrive.
        d.table->SelectAndFocusRow(2);
        d.table->TestOutputs(true);
        d.table->clearSelection();
        d.table->selectRow(0);
        // Adds row 1 to the selection; a second selectRow could replace row 0 instead of extending
        // it.
        d.table->selectionModel()->select(d.table->model()->index(1, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        d.table->OnTestOutputs();
        EXPECT_EQ(WaitActivations(sim, 3),
                  (std::vector<std::string>{std::string("master 1 Close 2500"),
                                            std::string(kSlaveNeuron) + " 1 Close 2500",
                                            std::string(kIoNeuron) + " 2 Open 1000"}));
        EXPECT_EQ(d.pageMessages,
                  (std::vector<std::string>{"edited " + std::to_string(d.table->GetItemData(2)),
                                            "edited " + std::to_string(first),
                                            "edited " + std::to_string(second)}));
        // Three zeros mean that each signal was raised before any command had reached a device.
        EXPECT_EQ(seenAtSignal, (std::vector<size_t>{0, 0, 0}));

        // Rows 0 and 1 are still selected. A reset sends the opposite state with duration 0, so
        // the relay closed by the test opens and the output opened by it closes.
        d.table->OnResetOutputs();
        const std::vector<std::string> all = WaitActivations(sim, 6);
        // Skips the three test commands and compares the rest. The min keeps the iterator inside
        // the vector when fewer than three arrived, so that case ends as a plain mismatch. A relay
        // started twice would also show up here as an extra entry.
        EXPECT_EQ(
            std::vector<std::string>(all.begin() + std::min<size_t>(3, all.size()), all.end()),
            (std::vector<std::string>{std::string("master 1 Open 0"), std::string(kSlaveNeuron) + " 1 Open 0",
                                      std::string(kIoNeuron) + " 2 Close 0"}));
        // The sink is declared after the dialog and is therefore destroyed first, so the manager's
        // threads have to end and its pointer to the sink be cleared before the scope closes.
        d.manager.StopThreads();
        d.manager.SetNotifyWindow(nullptr);
    });
}

}  // namespace
}  // namespace rulestest
