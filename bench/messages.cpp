// Device messages: parse and write throughput of typical messages, and the round trip of a
// request and its reply between our socket and the device simulator over a veth link, against a
// bare UDP ping-pong of the same size over the same link (the floor). The network benchmarks run
// in a network namespace of their own and need root; without it they are skipped.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "comm/message.h"
#include "comm/udpsocket.h"
#include "net/netns.h"
#include "net/simulator.h"

using RavikNG::CKeyValueMessage;

namespace {

// Times turning messages into text and back, then the request and reply path over a network link.
// Two constant messages, built before main runs, feed the parse and write loops. The network loops
// share one global link, which main sets up before the run and destroys after it; when it is null
// they skip themselves. One network loop sends through the message sockets to the simulator, and
// the other bounces a fixed request off an echo thread whose socket lives in the device namespace.
CKeyValueMessage Make(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    CKeyValueMessage m;
    m.SetName("Ravik");
    for (const auto& [k, v] : pairs) m.SetString(k, v);
    return m;
}

const CKeyValueMessage BadgeReport = Make({{"Type", "BadgeMessage"},
                                           {"DeviceId", "00:11:22:33:44:55"},
                                           {"Id", "1A2B3C"},
                                           {"Buttons", "0"},
                                           {"Motion", "1"},
                                           {"Battery", "0"},
                                           {"RSSI", "120"},
                                           {"Noise", "12"},
                                           {"Group", "25"}});
const CKeyValueMessage ParamsReply = Make({{"Type", "GetParams"},
                                           {"RequestId", "1f"},
                                           {"DeviceId", "00:11:22:33:44:55"},
                                           {"DeviceType", "Ravik RF RDR"},
                                           {"Voltage", "12.5"},
                                           {"SoftwareVersion", "2.1.0"},
                                           {"RSSIThreshold", "40"},
                                           {"NoiseFilter", "255"},
                                           {"EventsOnly", "0"},
                                           {"BuzzerType", "1"},
                                           {"Sensitivity", "3"},
                                           {"ServerIP", "10.1.0.1"},
                                           {"ServerPort", "7777"},
                                           {"Date", "03/05/2024 2"},
                                           {"Time", "14:07:09"}});

void Parse(benchmark::State& state, const CKeyValueMessage& source) {
    // The text is made once, before the loop, so that only parsing is timed.
    const std::string text = source.ToText();
    for (auto _ : state) {
        // A new message for each pass keeps fields of the last parse out of this one; its
        // construction and destruction are therefore part of the time.
        CKeyValueMessage m;
        benchmark::DoNotOptimize(m.FromText(text));
        benchmark::DoNotOptimize(m);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void Write(benchmark::State& state, const CKeyValueMessage& source) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = source.ToText();
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The second argument only names the case in the output; the third is the message passed to the
// function.
BENCHMARK_CAPTURE(Parse, BadgeReport, BadgeReport);
BENCHMARK_CAPTURE(Parse, GetParamsReply, ParamsReply);
BENCHMARK_CAPTURE(Write, BadgeReport, BadgeReport);
BENCHMARK_CAPTURE(Write, GetParamsReply, ParamsReply);

// The link: this process's namespace (10.1.0.1) and a device namespace (10.1.0.2) running the
// simulator, set up once for all network benchmarks.
struct Link {
    // Members are destroyed in reverse order, so the simulator goes before the namespaces it was
    // started in. Keep net declared first.
    nettest::CNetBench net;
    // Not owned: it points at the object that AddNamespace returned by reference.
    nettest::CNetns* dev = nullptr;
    nettest::CSimulator sim;
};
std::unique_ptr<Link> g_link;

bool SetUpLink() {
    // The checks run in this order because unshare needs the privilege, and a new network
    // namespace starts with its loopback down. unshare moves the calling thread; threads created
    // later inherit the namespace.
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0 || !nettest::LoopbackUp()) return false;
    g_link = std::make_unique<Link>();
    g_link->dev = &g_link->net.AddNamespace();
    return g_link->net.AddVeth({g_link->net.Home(), "lan0", "10.1.0.1/24", ""},
                               {*g_link->dev, "eth0", "10.1.0.2/24", ""}) &&
           g_link->sim.Start(
               *g_link->dev,
               R"({"server": "10.1.0.1:7777", "devices": [{"id": "00:11:22:33:44:55", "ip": "10.1.0.2"}]})");
}

RavikNG::TX_MSG ToDevice(const std::string& text, uint16_t port) {
    RavikNG::TX_MSG msg;
    msg.SetText(text);
    msg.destination.sin_family = AF_INET;
    msg.destination.sin_port = htons(port);
    inet_pton(AF_INET, "10.1.0.2", &msg.destination.sin_addr);
    return msg;
}

// Waits up to 2 seconds for a datagram. A timeout and a poll error both give 0, which the caller
// treats as no reply.
int WaitRecv(RavikNG::CUcp& rx, char* buffer, size_t size) {
    pollfd p{rx.Handle(), POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return 0;
    return rx.Recv(buffer, size, nullptr);
}

const std::string& RequestText() {
    // Has the same two fields as the simulator's request, but with a constant id, so the bytes are
    // built once and are the same on each pass.
    static const std::string text = Make({{"Type", "GetParams"}, {"RequestId", "ffffffff"}}).ToText();
    return text;
}

void RoundTripSimulator(benchmark::State& state) {
    if (!g_link) return state.SkipWithError("needs root for a network namespace");
    RavikNG::CUcp rx, tx;
    // 7777 is the port in the server address given to the simulator, so it must match the one in
    // SetUpLink. Requests leave through tx and replies are awaited on rx.
    if (!rx.OpenRx(7777) || !tx.OpenTx(false)) return state.SkipWithError("cannot open the sockets");
    char buffer[1024];
    for (auto _ : state) {
        // Building the request and parsing the reply are inside the loop, so the time covers
        // message handling as well as the network.
        CKeyValueMessage request = Make({{"Type", "GetParams"}});
        std::string id = RavikNG::NewRequestId();
        request.SetString("RequestId", id);
        if (!tx.Send(ToDevice(request.ToText(), 7778))) return state.SkipWithError("send failed");
        int n = WaitRecv(rx, buffer, sizeof buffer);
        CKeyValueMessage reply;
        // The length is tested first, because a negative n would become a huge string_view size. A
        // reply with another id ends the benchmark; it does not wait for a further datagram.
        if (n <= 0 || !reply.FromText(std::string_view(buffer, n)) || reply.GetString("RequestId") != id)
            return state.SkipWithError("no matching reply");
    }
}
// The thread sleeps in poll for much of a round trip, which CPU time would not count, so wall time
// is used.
BENCHMARK(RoundTripSimulator)->UseRealTime();

// The floor: the same request bytes bounced by a plain socket in the device namespace.
void RoundTripBareUdp(benchmark::State& state) {
    if (!g_link) return state.SkipWithError("needs root for a network namespace");
    // A socket stays in the namespace where it was created. Only this call has to run inside the
    // device namespace; the bind and the echo thread can use the descriptor from outside.
    int echo = g_link->dev->Enter([] { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(9000);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    if (echo < 0 || bind(echo, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
        return state.SkipWithError("cannot open the echo socket");
    std::atomic<bool> stop{false};
    std::thread echoer([&] {
        char buffer[2048];
        while (!stop) {
            pollfd p{echo, POLLIN, 0};
            // The timeout lets the thread look at stop again within about 100 ms when no datagram
            // comes.
            if (poll(&p, 1, 100) <= 0) continue;
            sockaddr_in from{};
            // recvfrom reads len as the size of the buffer and overwrites it with the size of the
            // address, so it is set anew for each datagram.
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(echo, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0) sendto(echo, buffer, n, 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
    // Not bound here: the first sendto gives it a free port, and the echo thread answers to that
    // port.
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9000);
    inet_pton(AF_INET, "10.1.0.2", &to.sin_addr);
    const std::string& text = RequestText();
    char buffer[2048];
    for (auto _ : state) {
        // The extra byte is the terminating NUL, which c_str() guarantees.
        sendto(sock, text.c_str(), text.size() + 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd p{sock, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0 || recv(sock, buffer, sizeof buffer, 0) <= 0) {
            state.SkipWithError("no echo");
            // Leaves the loop rather than the function, because the echo thread must still be
            // joined: destroying a joinable std::thread ends the program.
            break;
        }
    }
    stop = true;
    // Joined before the sockets are closed, since the thread uses echo until it ends.
    echoer.join();
    close(sock);
    close(echo);
}
BENCHMARK(RoundTripBareUdp)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!SetUpLink()) {
        std::fprintf(stderr,
                     "bench_messages: no network namespace (not root?): network benchmarks skipped\n");
        // Drops a link that was only partly set up, so that the network benchmarks find null and
        // skip; parsing and writing still run.
        g_link.reset();
    }
    benchmark::RunSpecifiedBenchmarks();
    // Takes the simulator and namespaces down while main is still running, not during static
    // destruction.
    g_link.reset();
    benchmark::Shutdown();
    return 0;
}
