// Our message code against the python3 simulator, an independent reader and writer of the text
// form, over real UDP between two namespaces.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "comm/message.h"
#include "comm/udpsocket.h"
#include "net/netns.h"
#include "net/simulator.h"

using RavikNG::CKeyValueMessage;
using RavikNG::CUcp;
using RavikNG::TX_MSG;

namespace {

// The id of the master device in Config. The tests use it to address commands to the simulator and
// expect it back as DeviceId or HostMAC.
constexpr char Reader[] = "00:11:22:33:44:55";
constexpr char Slave[] = "00:11:22:33:44:66";

// Describes one reader with an address of its own and one slave nested under it without any. The
// server entry is the home end of the link at port 7777, so the tests that wait for device
// messages open their receiver on that port.
const std::string Config = std::string(R"({"server": "10.1.0.1:7777", "devices": [{"id": ")") + Reader +
                           R"(", "type": "Ravik RF RDR", "ip": "10.1.0.2", "software": "2.1.0",
                              "slaves": [{"id": ")" +
                           Slave + R"(", "type": "Ravik RF Slave"}]}]})";

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Pairs are stored in the order given. SetString's result is ignored, so keys must stay within 31
// characters and values within 63; a longer key is refused and a longer value cut, and the message
// would then differ from the pairs it is compared with.
CKeyValueMessage Make(const Pairs& pairs) {
    CKeyValueMessage m;
    m.SetName("Ravik");
    for (const auto& [k, v] : pairs) m.SetString(k, v);
    return m;
}

// The "pairs" member the simulator logs for these pairs.
std::string JsonPairs(const Pairs& pairs) {
    // The result is searched for as a substring of a log line, so the spaces after colons and
    // commas count. Two pairs give the form "pairs": [[k1, v1], [k2, v2]], with the strings quoted
    // by JsonString.
    std::string out = "\"pairs\": [";
    for (size_t i = 0; i < pairs.size(); ++i)
        out += (i ? ", [" : "[") + nettest::JsonString(pairs[i].first) + ", " +
               nettest::JsonString(pairs[i].second) + "]";
    return out + "]";
}

// False means that the text was refused by SetText or that the send failed. ip has to be a dotted
// IPv4 literal.
bool SendTo(CUcp& tx, const std::string& text, const char* ip, uint16_t port) {
    TX_MSG msg;
    if (!msg.SetText(text)) return false;
    msg.destination.sin_family = AF_INET;
    // The port goes into the address in network byte order; inet_pton already writes the address
    // that way.
    msg.destination.sin_port = htons(port);
    inet_pton(AF_INET, ip, &msg.destination.sin_addr);
    return tx.Send(msg);
}

// The next datagram on rx as text (its bytes, NUL included), empty after 5 s.
std::string Receive(CUcp& rx, int timeout_ms = 5000) {
    pollfd p{rx.Handle(), POLLIN, 0};
    // A timeout (0) and a poll error (-1) both end as an empty string, so callers that need a
    // datagram must check for emptiness or for a failed parse.
    if (poll(&p, 1, timeout_ms) <= 0) return {};
    char buffer[1024];
    int n = rx.Recv(buffer, sizeof buffer, nullptr);
    // Building the string from n rather than from the buffer alone keeps the closing NUL, which a
    // test looks for.
    return n > 0 ? std::string(buffer, n) : std::string();
}

// The test's home (10.1.0.1) linked to a device namespace (10.1.0.2) that runs the simulator.
struct SimBench {
    nettest::CNetBench& net;
    nettest::CNetns& dev;
    nettest::CSimulator sim;
    // Members are initialised in declaration order, so the device namespace exists before Start
    // links it. The bench holds references into net and must not outlive it.
    explicit SimBench(nettest::CNetBench& n) : net(n), dev(n.AddNamespace()) {}
    bool Start() {
        // The link comes first because the simulator talks over it; if it fails, the simulator is
        // not started.
        return net.AddVeth({net.Home(), "lan0", "10.1.0.1/24", ""}, {dev, "eth0", "10.1.0.2/24", ""}) &&
               sim.Start(dev, Config);
    }
};

}  // namespace

TEST(MessageSim, SimulatorReadsWhatWeWrite) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SimBench bench(net);
        ASSERT_TRUE(bench.Start());
        CUcp tx;
        ASSERT_TRUE(tx.OpenTx(true));

        // The last case holds a key and a value at their full lengths, and quotes that JSON has to
        // escape. An empty value must also survive as a pair.
        const std::vector<Pairs> cases = {
            {{"Type", "GetParams"}, {"RequestId", "1f"}, {"Destination", Reader}},
            {{"Type", "SetParams"}, {"Date", "03/05/2024 2"}, {"Time", "14:07:09"}, {"Empty", ""}},
            {{"Type", "Command"}, {"Subtype", "Activate"}, {"Port", "250"}, {"State", "Close"}},
            {{"Type", "X"}, {std::string(31, 'K'), std::string(63, 'v')}, {"Quote", "it's \"quoted\""}},
        };
        for (const Pairs& pairs : cases) {
            std::string text = Make(pairs).ToText();
            ASSERT_TRUE(SendTo(tx, text, "10.1.0.2", 7778));
        }
        auto lines = bench.sim.WaitReceived(cases.size());
        // Guards the indexing below, where line i is taken to belong to message i, in the order
        // sent.
        ASSERT_EQ(lines.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            const std::string& line = lines[i];
            std::string text = Make(cases[i]).ToText();
            EXPECT_NE(line.find(JsonPairs(cases[i])), std::string::npos) << line;
            EXPECT_NE(line.find("\"name\": \"Ravik\""), std::string::npos) << line;
            // One more than the text, for the NUL sent after it. The comma closes the number:
            // without it, a length of 12 would also match 120.
            EXPECT_NE(line.find("\"len\": " + std::to_string(text.size() + 1) + ","), std::string::npos)
                << line;
            EXPECT_NE(line.find("\"nul\": true"), std::string::npos) << line;
            EXPECT_NE(line.find("\"xml\": true"), std::string::npos) << "xml.etree refused: " << line;
        }
    });
}

TEST(MessageSim, WeReadWhatTheSimulatorWrites) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SimBench bench(net);
        CUcp rx;
        // Opened before the simulator starts, since a datagram that reaches a port without a
        // socket is lost.
        ASSERT_TRUE(rx.OpenRx(7777));
        ASSERT_TRUE(bench.Start());

        // A message of the simulator's own making, with the limits of the record.
        EXPECT_NE(bench.sim.Command(std::string(R"({"cmd": "send", "device": ")") + Reader +
                                    R"(", "pairs": [["Type", "DeviceInfo"], ["Subtype", "PowerUp"], [")" +
                                    std::string(31, 'k') + R"(", ")" + std::string(63, 'v') +
                                    R"("], ["Blank", ""]]})"),
                  "");
        CKeyValueMessage m;
        std::string got = Receive(rx);
        // Must come before back(), which is undefined on an empty string.
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), '\0');
        ASSERT_TRUE(m.FromText(got));
        EXPECT_EQ(m.GetName(), "Ravik");
        EXPECT_EQ(m.Count(), 4u);
        EXPECT_EQ(m.GetString("Subtype"), "PowerUp");
        // The key was sent in lower case and is looked up in upper case, as keys ignore case.
        EXPECT_EQ(m.GetString(std::string(31, 'K')), std::string(63, 'v'));
        EXPECT_EQ(m.KeyAt(3), "Blank");

        // A badge report of a slave, and a nested text as another device might send it.
        bench.sim.Command(std::string(R"({"cmd": "badge", "device": ")") + Slave + R"(", "badge": "1A2B"})");
        ASSERT_TRUE(m.FromText(Receive(rx)));
        EXPECT_EQ(m.GetString("Type"), "BadgeMessage");
        EXPECT_EQ(m.GetString("Id"), "1A2B");
        EXPECT_EQ(m.GetString("HostMAC"), Reader);
        // The badge command gives no RSSI, so the 100 is the simulator's own value.
        EXPECT_EQ(m.GetInt("RSSI"), 100);

        bench.sim.Command(
            R"({"cmd": "raw", "to": "10.1.0.1:7777", "text": "<Ravik><Type>Event</Type><Data><A>1</A></Data></Ravik>"})");
        CKeyValueMessage nested;
        ASSERT_TRUE(nested.FromText(Receive(rx)));
        // The two are Type=Event and A=1. Data holds an element instead of plain text, so it makes
        // no pair itself, and its leaf moves up to the top level.
        EXPECT_EQ(nested.Count(), 2u);
        EXPECT_EQ(nested.GetString("A"), "1");
    });
}

// A request of ours reaches the simulator and its answer carries our request id back.
TEST(MessageSim, RequestsAreAnsweredWithTheirId) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SimBench bench(net);
        CUcp rx7777, rx7012, tx;
        ASSERT_TRUE(rx7777.OpenRx(7777));
        // The scan below names 7012 as its reply port, so those answers arrive here and not among
        // the ones at 7777.
        ASSERT_TRUE(rx7012.OpenRx(7012));
        ASSERT_TRUE(tx.OpenTx(true));
        ASSERT_TRUE(bench.Start());

        // GetParams of the slave, through its master.
        CKeyValueMessage get = Make({{"Type", "GetParams"}, {"SlaveId", Slave}});
        std::string id = RavikNG::NewRequestId();
        get.SetString("RequestId", id);
        // The slave has no address in Config, so the request goes to the reader's and SlaveId
        // picks the device. The answer then names the slave in DeviceId and the reader in HostMAC.
        ASSERT_TRUE(SendTo(tx, get.ToText(), "10.1.0.2", 7778));
        CKeyValueMessage reply;
        ASSERT_TRUE(reply.FromText(Receive(rx7777)));
        EXPECT_EQ(reply.GetString("RequestId"), id);
        EXPECT_EQ(reply.GetString("DeviceId"), Slave);
        EXPECT_EQ(reply.GetString("HostMAC"), Reader);

        // A device scan broadcast: both devices answer at the reply port.
        CKeyValueMessage scan;
        ASSERT_TRUE(SendTo(tx, scan.BuildDeviceScan(7012), "255.255.255.255", 7011));
        std::vector<std::string> seen;
        for (int i = 0; i < 2; ++i) {
            CKeyValueMessage answer;
            ASSERT_TRUE(answer.FromText(Receive(rx7012)));
            EXPECT_EQ(answer.GetString("Subtype"), "DeviceScan");
            seen.push_back(answer.GetString("DeviceId"));
        }
        // The order counts too: the reader answers before its slave.
        EXPECT_EQ(seen, (std::vector<std::string>{Reader, Slave}));

        // Told to answer twice, the reader does.
        bench.sim.Command(std::string(R"({"cmd": "mode", "device": ")") + Reader + R"(", "mode": "twice"})");
        CKeyValueMessage erase = Make({{"Type", "LocalProc"}, {"Subtype", "Erase"}, {"RequestId", "77"}});
        ASSERT_TRUE(SendTo(tx, erase.ToText(), "10.1.0.2", 7778));
        // Both copies must carry the same id, so a receiver cannot tell them apart by it.
        for (int i = 0; i < 2; ++i) {
            CKeyValueMessage answer;
            ASSERT_TRUE(answer.FromText(Receive(rx7777)));
            EXPECT_EQ(answer.GetString("RequestId"), "77");
            EXPECT_EQ(answer.GetString("LocalProcEnabled"), "1");
        }
    });
}

// The simulator's misbehaviours, which later tests rely on: each mode as told.
TEST(MessageSim, SimulatorModes) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SimBench bench(net);
        CUcp rx, tx;
        ASSERT_TRUE(rx.OpenRx(7777));
        ASSERT_TRUE(tx.OpenTx(false));
        ASSERT_TRUE(bench.Start());
        // The modes run in this order on the same sockets. With "late", the 200 ms wait ends well
        // before the 600 ms delay, and the second wait of up to 5 s then catches the answer.
        // "normal" comes last, so the power-up below follows an ordinary exchange.
        struct {
            const char* mode;
            int quiet_ms;   // nothing may arrive within this time
            bool answered;  // then an answer comes
            bool parses;    // and it is a message
            bool same_id;   // carrying our request id
        } cases[] = {
            {"silent", 300, false, false, false}, {"late", 200, true, true, true},
            {"wrong", 0, true, true, false},      {"garbage", 0, true, false, false},
            {"normal", 0, true, true, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.mode);
            ASSERT_NE(bench.sim.Command(std::string(R"({"cmd": "mode", "device": "*", "mode": ")") + c.mode +
                                        R"(", "delay_ms": 600})"),
                      "");
            CKeyValueMessage get = Make({{"Type", "GetParams"}, {"RequestId", RavikNG::NewRequestId()}});
            ASSERT_TRUE(SendTo(tx, get.ToText(), "10.1.0.2", 7778));
            // Skipped at zero, because even a short wait here could take the answer that the next
            // step expects.
            if (c.quiet_ms) {
                EXPECT_EQ(Receive(rx, c.quiet_ms), "");
            }
            // A silent device is not waited for again. got stays empty, which FromText refuses, so
            // parses is false in that row.
            std::string got = c.answered ? Receive(rx) : std::string();
            EXPECT_EQ(!got.empty(), c.answered);
            CKeyValueMessage reply;
            EXPECT_EQ(reply.FromText(got), c.parses);
            // After a failed parse the reply has no RequestId and reads as empty, which differs
            // from the id sent; "silent" and "garbage" therefore expect false here, like "wrong".
            EXPECT_EQ(reply.GetString("RequestId") == get.GetString("RequestId"), c.same_id);
        }

        // A power-up of a device in its loader.
        bench.sim.Command(std::string(R"({"cmd": "powerup", "device": ")") + Reader +
                          R"(", "software": "IAP 1.0"})");
        CKeyValueMessage powerup;
        ASSERT_TRUE(powerup.FromText(Receive(rx)));
        EXPECT_EQ(powerup.GetString("Type"), "DeviceInfo");
        EXPECT_EQ(powerup.GetString("Subtype"), "PowerUp");
        // The version given in the command has to replace the 2.1.0 of Config in this message.
        EXPECT_EQ(powerup.GetString("SoftwareVersion"), "IAP 1.0");
        EXPECT_EQ(powerup.GetString("DeviceId"), Reader);
    });
}
