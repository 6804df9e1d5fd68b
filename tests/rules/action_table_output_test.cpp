// "Activate outputs" and "Reset outputs" over the wire: the device manager sends each device of a
// selected action its output command, which the simulated master and its slaves log. A refused
// row stops the command; rows before it stay sent.
#include <gtest/gtest.h>

#include "action_fixture.h"
#include "net/netns.h"
#include "net/simulator.h"
#include "row_edit.h"
#include "support/notice_recorder.h"

namespace actiontest {
namespace {

constexpr const char* kMasterMac = "00:11:22:33:44:55";
constexpr const char* kFourMac = "00:11:22:33:44:66";
constexpr const char* kTwoMac = "00:11:22:33:44:77";
constexpr int kMarkerPort = 99;

// The value of a key in a simulator log line ("pairs": [["Key", "Value"], ...]); "" when none.
std::string Pair(const std::string& line, const std::string& key) {
    const std::string open = "[\"" + key + "\", \"";
    const size_t at = line.find(open);
    if (at == std::string::npos) return {};
    const size_t start = at + open.size();
    return line.substr(start, line.find('"', start) - start);
}

// A master and two I/O units played by the simulator behind a veth link, the device manager
// started for them, and an action table of the master.
struct OutputSite {
    explicit OutputSite(nettest::CNetBench& net) : device(net.AddNamespace()), net(net) {}

    bool Start(const std::string& user) {
        if (!net.AddVeth({net.Home(), "oveth0", "10.9.0.1/24", ""}, {device, "eth0", "10.9.0.2/24", ""}))
            return false;
        const std::string config = std::string(R"({"devices": [{"id": ")") + kMasterMac +
                                   R"(", "type": "Ravik RF RDR", "ip": "10.9.0.2", "slaves": [{"id": ")" +
                                   kFourMac + R"(", "type": "Ravik I/O Unit"}, {"id": ")" + kTwoMac +
                                   R"(", "type": "Ravik I/O Unit"}]}]})";
        if (!sim.Start(device, config)) return false;
        using namespace Ravik2::RecordType;
        store.CreateRecord(System);
        store.SetInt(1, "RXPort", 7777);
        store.SetInt(1, "RXBPort", 7012);
        store.SetString(1, "CurrentUser", user);
        master = Make(store, RfReader,
                      {{"Name", "Reader"},
                       {"Neuron", "001122334455"},
                       {"IpAdress", "10.9.0.2"},
                       {"UseDhcp", "0"},
                       {"OutputCount", "4"}});
        const std::string masterId = std::to_string(master);
        io4 = Make(
            store, IoUnit,
            {{"Name", "IO Four"}, {"Neuron", "001122334466"}, {"MasterId", masterId}, {"OutputCount", "4"}});
        io2 = Make(
            store, IoUnit,
            {{"Name", "IO Two"}, {"Neuron", "001122334477"}, {"MasterId", masterId}, {"OutputCount", "2"}});
        d = std::make_unique<ActionDialog>(store, master, user);
        d->manager.SetTiming(managertest::FastTiming());
        d->manager.Start(&sink);
        return sink.WaitFor("result " + masterId + " step=6", 1);
    }
    // The output commands the devices received from the skip-th datagram on, one text each:
    // the target ("master" or its SlaveId), the port, the state and the duration.
    std::vector<std::string> Commands(size_t skip) {
        std::vector<std::string> out;
        const auto lines = sim.Received();
        for (size_t i = skip; i < lines.size(); ++i) {
            if (Pair(lines[i], "Subtype") != "Activate") continue;
            const std::string slave = Pair(lines[i], "SlaveId");
            out.push_back((slave.empty() ? std::string("master") : slave) + " " + Pair(lines[i], "Port") +
                          " " + Pair(lines[i], "State") + " " + Pair(lines[i], "Duration"));
        }
        return out;
    }
    // Sends the selected rows' commands, then a marker command of its own: the datagrams go out
    // in order, so once the marker arrived every command the rows sent is there too.
    std::vector<std::string> Send(bool activate) {
        const size_t before = sim.Received().size();
        if (activate)
            d->table->OnActivateOutputs();
        else
            d->table->OnResetOutputs();
        d->manager.ActivateOutput(master, kMarkerPort, 1, 0, 0);
        const std::string marker = "master " + std::to_string(kMarkerPort) + " Close 0";
        std::vector<std::string> sent;
        for (int i = 0; i < 100; ++i) {
            sent = Commands(before);
            if (!sent.empty() && sent.back() == marker) break;
            sim.WaitReceived(sim.Received().size() + 1, 100);
        }
        EXPECT_FALSE(sent.empty() || sent.back() != marker) << "the marker command did not arrive";
        if (!sent.empty()) sent.pop_back();
        return sent;
    }
    void Select(std::initializer_list<int> rows) {
        d->table->clearSelection();
        for (int row : rows)
            d->table->selectionModel()->select(d->table->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    nettest::CNetns& device;
    nettest::CNetBench& net;
    nettest::CSimulator sim;
    testsupport::CNoticeRecorder sink;
    CCache store;
    std::unique_ptr<ActionDialog> d;
    uint32_t master = 0, io4 = 0, io2 = 0;
};

TEST(ActionTableOutputs, CommandsReachEveryDevice) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        OutputSite site(net);
        CCache& store = site.store;
        ASSERT_TRUE(site.Start("User"));  // every login may send them
        ActionDialog& d = *site.d;
        const int three = d.Add(MakeAction(store, site.master, {{"Port", "1"}, {"Duration", "2.5"}}));
        rulestest::EditAction(*d.table, three, [&](ActionRow& r) {
            r.devices = {site.master, site.io4, site.io2};
        });
        const int off = d.Add(MakeAction(
            store, site.master,
            {{"Action", "0"}, {"Port", "0"}, {"Duration", "3"}, {"Devices", std::to_string(site.io2)}}));
        const std::string four = kFourMac, two = kTwoMac;

        site.Select({three});
        auto sent = site.Send(true);
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, (std::vector<std::string>{four + " 1 Close 2500", two + " 1 Close 2500",
                                                  "master 1 Close 2500"}));
        sent = site.Send(false);
        EXPECT_EQ(sent.size(), 3u);
        for (const std::string& command : sent)
            EXPECT_NE(command.find(" 1 Open 0"), std::string::npos) << command;

        site.Select({off});
        EXPECT_EQ(site.Send(true), std::vector<std::string>{two + " 0 Open 3000"});
        EXPECT_EQ(site.Send(false), std::vector<std::string>{two + " 0 Close 0"});
        EXPECT_EQ(d.Boxes(), std::vector<std::string>{});
        site.d.reset();
    });
}

// A refused row ends the command: the rows before it are sent, the rows after it are not.
TEST(ActionTableOutputs, ARefusedRowStopsTheCommand) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        OutputSite site(net);
        CCache& store = site.store;
        ASSERT_TRUE(site.Start("Admin"));
        ActionDialog& d = *site.d;
        const std::string io2 = std::to_string(site.io2);
        const int first = d.Add(MakeAction(store, site.master, {{"Devices", io2}, {"Port", "1"}}));
        struct Case {
            Fields fields;
            std::string message;
        };
        const Case cases[] = {
            {{{"Port", ""}}, "Port can't be empty"},
            {{{"Action", "-1"}}, "Action can't be empty"},
            {{{"Duration", ""}}, "Duration can't be empty"},
            {{{"Devices", ""}}, "Choose at least one device"},
            {{{"Duration", "5000000"}}, "Invalid duration"},
        };
        for (const Case& c : cases) {
            Fields fields{{"Devices", io2}};
            fields.insert(fields.end(), c.fields.begin(), c.fields.end());
            const int refused = d.Add(MakeAction(store, site.master, fields));
            const int last = d.Add(MakeAction(store, site.master, {{"Devices", io2}, {"Port", "0"}}));
            site.Select({first, refused, last});
            EXPECT_EQ(site.Send(true), std::vector<std::string>{std::string(kTwoMac) + " 1 Close 5000"})
                << c.message;
            EXPECT_EQ(d.Boxes(), std::vector<std::string>{c.message});
        }
        site.d.reset();
    });
}

}  // namespace
}  // namespace actiontest
