#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "comm/udpsocket.h"
#include "core/debugout.h"
#include "net/netns.h"

using RavikNG::CUcp;
using RavikNG::TX_MSG;

namespace {

TX_MSG Datagram(const std::string& text, const char* ip, uint16_t port) {
    TX_MSG msg;
    EXPECT_TRUE(msg.SetText(text));
    msg.destination.sin_family = AF_INET;
    msg.destination.sin_port = htons(port);
    inet_pton(AF_INET, ip, &msg.destination.sin_addr);
    return msg;
}

// Waits up to timeout_ms for a datagram on a socket of ours.
int RecvWait(CUcp& socket, char* buffer, size_t capacity, sockaddr_in* sender, int timeout_ms = 2000) {
    pollfd p{socket.Handle(), POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return 0;
    return socket.Recv(buffer, capacity, sender);
}

// Collects the log lines written while it lives.
struct LogCapture {
    std::string text;
    Ravik2::DebugSink previous;
    LogCapture() {
        previous = Ravik2::SetDebugOutputSink([this](const std::string& t) { text += t; });
    }
    ~LogCapture() { Ravik2::SetDebugOutputSink(previous); }
};

}  // namespace

TEST(TxMsg, TextLengthCountsItsNulAndOversizeIsRefused) {
    TX_MSG msg;
    ASSERT_TRUE(msg.SetText("<Ravik>x</Ravik>"));
    EXPECT_EQ(msg.length, 17u);
    EXPECT_EQ(msg.text[16], '\0');

    ASSERT_TRUE(msg.SetText(std::string(1023, 'a')));
    EXPECT_EQ(msg.length, 1024u);
    EXPECT_EQ(msg.text[1023], '\0');

    TX_MSG before = msg;
    EXPECT_FALSE(msg.SetText(std::string(1024, 'b')));
    EXPECT_EQ(msg.length, before.length);
    EXPECT_EQ(std::string(msg.text), std::string(before.text));
}

TEST(Udp, LoopbackExchangeRecvAndClose) {
    nettest::RunInNetns([](nettest::CNetBench&) {
        CUcp rx, tx;
        ASSERT_TRUE(rx.OpenRx(7777));
        ASSERT_TRUE(tx.OpenTx(false));
        char buffer[1024];
        sockaddr_in sender{};
        // Nothing waiting: 0 at once.
        EXPECT_EQ(rx.Recv(buffer, sizeof buffer, &sender), 0);

        // A record of length 1 is one NUL byte.
        TX_MSG empty = Datagram("", "127.0.0.1", 7777);
        EXPECT_EQ(empty.length, 1u);
        ASSERT_TRUE(tx.Send(empty));
        ASSERT_EQ(RecvWait(rx, buffer, sizeof buffer, &sender), 1);
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_EQ(sender.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

        // The text goes with its NUL.
        ASSERT_TRUE(tx.Send(Datagram("<Ravik>\n\t\n</Ravik>", "127.0.0.1", 7777)));
        ASSERT_EQ(RecvWait(rx, buffer, sizeof buffer, &sender), 19);
        EXPECT_EQ(std::string(buffer, 19), std::string("<Ravik>\n\t\n</Ravik>", 19));

        rx.Close();
        rx.Close();
        EXPECT_EQ(rx.Handle(), -1);
    });
}

TEST(Udp, PortHeldByAnotherSocketFailsCleanly) {
    nettest::RunInNetns([](nettest::CNetBench&) {
        CUcp first, second;
        ASSERT_TRUE(first.OpenRx(7012));
        LogCapture log;
        EXPECT_FALSE(second.OpenRx(7012));
        EXPECT_EQ(second.Handle(), -1);
        EXPECT_NE(log.text.find("Fail to bind socket: Allocating socket failed. Error: 98"),
                  std::string::npos)
            << log.text;
        second.Close();  // harmless on a closed object
        // The first socket still works.
        CUcp tx;
        ASSERT_TRUE(tx.OpenTx(false));
        ASSERT_TRUE(tx.Send(Datagram("ok", "127.0.0.1", 7012)));
        char buffer[16];
        EXPECT_EQ(RecvWait(first, buffer, sizeof buffer, nullptr), 3);
    });
}

TEST(Udp, OversizeDatagramIsCutAtTheCapacity) {
    nettest::RunInNetns([](nettest::CNetBench&) {
        CUcp rx, tx;
        ASSERT_TRUE(rx.OpenRx(7777));
        ASSERT_TRUE(tx.OpenTx(false));
        TX_MSG msg = Datagram(std::string(1023, 'x'), "127.0.0.1", 7777);
        ASSERT_TRUE(tx.Send(msg));
        char buffer[100];
        EXPECT_EQ(RecvWait(rx, buffer, sizeof buffer, nullptr), 100);
    });
}

// A receive error is passed on as -1, not as "nothing waiting": an ICMP port-unreachable on a
// connected datagram socket is such an error on Linux.
TEST(Udp, ReceiveErrorIsMinusOne) {
    nettest::RunInNetns([](nettest::CNetBench&) {
        CUcp tx;
        ASSERT_TRUE(tx.OpenTx(false));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);  // nobody listens
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(tx.Handle(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        ASSERT_EQ(send(tx.Handle(), "x", 1, 0), 1);
        char buffer[16];
        EXPECT_EQ(RecvWait(tx, buffer, sizeof buffer, nullptr), -1);
    });
}

// Two device networks on two veth links, no default route: a broadcast to 255.255.255.255 goes
// out through both and is heard by a listener in each peer namespace, from that link's address,
// once, although the first link carries two more addresses (a secondary one and another subnet).
// A request naming its reply address names that link's address in each copy; nothing else changes.
TEST(Udp, BroadcastLeavesOnceThroughEveryAdapterWithoutDefaultRoute) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        nettest::CNetns& a = net.AddNamespace();
        nettest::CNetns& b = net.AddNamespace();
        ASSERT_TRUE(net.AddVeth({net.Home(), "lan1", "10.1.0.1/24", ""}, {a, "eth0", "10.1.0.2/24", ""}));
        ASSERT_TRUE(net.AddVeth({net.Home(), "lan2", "10.2.0.1/24", ""}, {b, "eth0", "10.2.0.2/24", ""}));
        ASSERT_TRUE(net.Home().Ip("addr add 10.1.0.9/24 dev lan1"));
        ASSERT_TRUE(net.Home().Ip("addr add 10.3.0.1/24 dev lan1"));

        // Without our per-adapter send, Linux refuses this datagram outright.
        int plain = socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        setsockopt(plain, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in bcast{};
        bcast.sin_family = AF_INET;
        bcast.sin_port = htons(7011);
        bcast.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        EXPECT_LT(sendto(plain, "x", 1, 0, reinterpret_cast<sockaddr*>(&bcast), sizeof bcast), 0);
        close(plain);

        CUcp listen_a, listen_b;
        ASSERT_TRUE(a.Enter([&] { return listen_a.OpenRx(7011); }));
        ASSERT_TRUE(b.Enter([&] { return listen_b.OpenRx(7011); }));

        CUcp tx;
        ASSERT_TRUE(tx.OpenTx(true));
        const std::string scan = "<Ravik>\n\t<Type>DeviceScan</Type>\n\t\n</Ravik>";
        auto replying = [](const char* ip) {
            return "<Ravik>\n\t<Type>DeviceScan</Type>\n\t<ReplyIP>" + std::string(ip) +
                   "</ReplyIP>\n\t<ReplyPort>7012</ReplyPort>\n\t\n</Ravik>";
        };
        struct {
            CUcp& socket;
            const char* from;
        } cases[] = {{listen_a, "10.1.0.1"}, {listen_b, "10.2.0.1"}};
        for (const std::string& sent : std::vector<std::string>{scan, replying("10.1.0.1")}) {
            ASSERT_TRUE(tx.Send(Datagram(sent, "255.255.255.255", 7011)));
            for (auto& c : cases) {
                const std::string text = sent == scan ? scan : replying(c.from);
                char buffer[1024];
                sockaddr_in sender{};
                int n = RecvWait(c.socket, buffer, sizeof buffer, &sender);
                ASSERT_EQ(n, static_cast<int>(text.size() + 1)) << c.from;
                EXPECT_EQ(std::string(buffer, n), text + '\0');
                char ip[INET_ADDRSTRLEN];
                EXPECT_STREQ(inet_ntop(AF_INET, &sender.sin_addr, ip, sizeof ip), c.from);
                EXPECT_EQ(RecvWait(c.socket, buffer, sizeof buffer, &sender, 300), 0)
                    << c.from << ": a second copy from "
                    << inet_ntop(AF_INET, &sender.sin_addr, ip, sizeof ip);
            }
        }
    });
}

TEST(Udp, BroadcastWithNoAdapterFails) {
    nettest::RunInNetns([](nettest::CNetBench&) {
        CUcp tx;
        ASSERT_TRUE(tx.OpenTx(true));
        EXPECT_FALSE(tx.Send(Datagram("x", "255.255.255.255", 7011)));
    });
}

// The bench itself: a helper started in a peer namespace runs there and is gone after the body.
TEST(NetBench, HelperRunsInItsNamespaceAndIsStoppedAfterwards) {
    pid_t helper = -1;
    int pipefd[2];
    ASSERT_EQ(pipe2(pipefd, O_CLOEXEC), 0);
    nettest::RunInNetns([&](nettest::CNetBench& net) {
        nettest::CNetns& peer = net.AddNamespace();
        ASSERT_TRUE(net.AddVeth({net.Home(), "v0", "10.9.0.1/24", ""},
                                {peer, "v1", "10.9.0.2/24", "02:00:00:00:00:09"}));
        nettest::CProcess sh = peer.Spawn({"sh", "-c", "ip -br link show v1; echo ready; sleep 60"});
        auto line = sh.ReadLine(30000);
        ASSERT_TRUE(line.has_value());
        EXPECT_NE(line->find("02:00:00:00:00:09"), std::string::npos) << *line;
        EXPECT_EQ(sh.ReadLine(30000), std::optional<std::string>("ready"));
        pid_t pid = sh.Pid();
        ASSERT_EQ(write(pipefd[1], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
    });
    close(pipefd[1]);
    ASSERT_EQ(read(pipefd[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    close(pipefd[0]);
    EXPECT_NE(kill(helper, 0), 0) << "helper still running";
}

namespace {

int g_helperPipe[2] = {-1, -1};
bool g_bodyAborts = false;

// Gone, or a zombie that nothing runs in any more.
bool ProcessEnded(pid_t pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat) return true;
    char state = '?';
    const int read = std::fscanf(stat, "%*d (%*[^)]) %c", &state);
    std::fclose(stat);
    return read == 1 && (state == 'Z' || state == 'X');
}

}  // namespace

// A body that ends without cleaning up (it exits at once, or crashes) still leaves no helper
// behind: helpers die with the namespace's process.
TEST(NetBench, HelpersDieWithABodyThatFailsOrCrashes) {
    for (bool aborts : {false, true}) {
        SCOPED_TRACE(aborts ? "crash" : "exit");
        g_bodyAborts = aborts;
        ASSERT_EQ(pipe2(g_helperPipe, O_CLOEXEC), 0);
        EXPECT_NONFATAL_FAILURE(
            nettest::RunInNetns([](nettest::CNetBench& net) {
                nettest::CProcess sleeper =
                    net.AddNamespace().Spawn({"sh", "-c", "echo ready; exec sleep 60"});
                if (!sleeper.ReadLine(30000)) _exit(1);
                const pid_t pid = sleeper.Pid();
                if (write(g_helperPipe[1], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) _exit(1);
                if (g_bodyAborts) std::abort();
                _exit(1);  // as a failed body that skips every destructor
            }),
            "the test body");
        close(g_helperPipe[1]);
        pid_t helper = -1;
        ASSERT_EQ(read(g_helperPipe[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
        close(g_helperPipe[0]);
        bool ended = false;
        for (int i = 0; i < 3000 && !ended; ++i) {  // up to 30 s
            ended = ProcessEnded(helper);
            if (!ended) usleep(10000);
        }
        EXPECT_TRUE(ended) << "helper " << helper << " still running";
        if (!ended) kill(helper, SIGKILL);
    }
}
