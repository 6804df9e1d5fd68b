// TFTP through hand-built Ethernet frames (libpcap) in network namespaces: the frames' fields and
// checksums as the device's side reads them, the way through a router, and the fall-back to
// sockets where frames cannot serve a device (libpcap refuses, no gateway MAC, an unusable MAC, a
// link that is not Ethernet).
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "comm/pcaptftp.h"
#include "comm/tftpsocket.h"
#include "core/debugout.h"
#include "tftp_test_util.h"

namespace {

using tftptest::Client;
using tftptest::kDeviceIp;
using tftptest::kImageSize;
using tftptest::RandomBytes;
using tftptest::ReadFile;

constexpr const char* kNeuron = "02:11:22:33:44:55";
constexpr const char* kRouterMac = "02:00:00:00:0a:fe";

// The log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        m_previous = Ravik2::SetDebugOutputSink([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_text += text;
        });
    }
    ~LogCapture() { Ravik2::SetDebugOutputSink(m_previous); }
    bool Contains(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text.find(text) != std::string::npos;
    }

private:
    Ravik2::DebugSink m_previous;
    std::mutex m_mutex;
    std::string m_text;
};

// The value of a numeric or text field of a JSON event line.
std::string Field(const std::string& line, const std::string& key) {
    size_t at = line.find("\"" + key + "\": ");
    if (at == std::string::npos) return "";
    at += key.size() + 4;
    if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    return line.substr(at, line.find_first_of(",}", at) - at);
}

// libpcap as it is, but refusing to open any capture device.
const Ravik2::PcapFunctions* RefusingPcap() {
    static Ravik2::PcapFunctions refusing{};
    refusing = Ravik2::Libpcap();
    refusing.open_live = [](const char*, int, int, int, char* error) -> pcap_t* {
        std::snprintf(error, PCAP_ERRBUF_SIZE, "Operation not permitted");
        return nullptr;
    };
    return &refusing;
}

// The frames captured towards the device's port 69, once at least `least` of them have come.
std::vector<std::string> Frames(tftptest::TftpResponder& responder, const std::string& deviceIp,
                                size_t least) {
    const std::string toDevice = "\"dst\": \"" + deviceIp + ":69\"";
    std::vector<std::string> frames;
    for (const std::string& e : responder.Events(toDevice, least))
        if (e.find("\"frame\"") != std::string::npos && e.find(toDevice) != std::string::npos)
            frames.push_back(e);
    return frames;
}

// Sets up a client for the device as the transfer thread does (with libpcap's functions, or pcap
// when given): the socket transport serves it, the log holds the lines, and an image
// written through it arrives whole.
void ExpectSocketsServe(const char* what, const Ravik2::PcapFunctions* pcap, const char* mac, const char* ip,
                        const std::vector<std::string>& logged, tftptest::DeviceLink& device,
                        tftptest::TftpResponder& responder, unsigned seed) {
    SCOPED_TRACE(what);
    LogCapture log;
    auto tftp = Ravik2::CreateTftpClient(pcap ? *pcap : Ravik2::Libpcap(), 0, mac, ip);
    ASSERT_NE(dynamic_cast<Ravik2::CWinSocketTFTPClient*>(tftp.get()), nullptr);
    for (const std::string& line : logged) EXPECT_TRUE(log.Contains(line)) << line;

    Client client(device.Work(), std::move(tftp));
    const std::string image = RandomBytes(kImageSize, seed);
    ASSERT_EQ(client.Write(image, true, "", 1), Ravik2::TFTP_STEP_DONE) << client.tftp.GetLastError();
    ASSERT_TRUE(responder.WaitFor("\"written\"").has_value());
    EXPECT_TRUE(ReadFile(device.Root() / std::to_string(static_cast<int32_t>(client.tftp.GetChecksum()))) ==
                image);
}

}  // namespace

TEST(PcapTftp, FramesOnTheLocalLink) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        tftptest::DeviceLink device(net);
        ASSERT_TRUE(device.Link(kNeuron));
        tftptest::TftpResponder responder;
        ASSERT_TRUE(responder.Start(device.Device(), device.Root().string(), {"--capture", "eth0"}));
        auto tftp = Ravik2::CreateTftpClient(Ravik2::Libpcap(), 0, kNeuron, kDeviceIp);
        ASSERT_TRUE(tftp);
        ASSERT_NE(dynamic_cast<Ravik2::CWinPcapTFTPClient*>(tftp.get()), nullptr);
        Client client(device.Work(), std::move(tftp));

        // 1,025 bytes: two 516-byte DATA datagrams and one of 5 bytes (odd length).
        const std::string small = RandomBytes(1025, 12);
        ASSERT_EQ(client.Write(small, true, "", 1), Ravik2::TFTP_STEP_DONE) << client.tftp.GetLastError();
        ASSERT_TRUE(responder.WaitFor("\"written\"").has_value());
        auto frames = Frames(responder, kDeviceIp, 4);
        ASSERT_EQ(frames.size(), 4u);  // WRQ and three blocks
        const auto local = static_cast<Ravik2::CWinPcapTFTPClient&>(client.tftp).GetLocalPort();
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::string& f = frames[i];
            EXPECT_EQ(Field(f, "id"), std::to_string(4919 + i)) << f;
            EXPECT_EQ(Field(f, "dst_mac"), kNeuron) << f;
            EXPECT_EQ(Field(f, "src"), std::string(tftptest::kHomeIp) + ":" + std::to_string(local)) << f;
            EXPECT_EQ(Field(f, "dst"), std::string(kDeviceIp) + ":69") << f;
            EXPECT_EQ(Field(f, "ttl"), "128") << f;
            EXPECT_EQ(Field(f, "ip_checksum_ok"), "true") << f;
            EXPECT_EQ(Field(f, "udp_checksum_ok"), "true") << f;
            size_t payload = std::stoul(Field(f, "payload_length"));
            EXPECT_EQ(Field(f, "length"), std::to_string(payload + 42)) << f;
            EXPECT_EQ(Field(f, "total_length"), std::to_string(payload + 28)) << f;
            EXPECT_EQ(Field(f, "udp_length"), std::to_string(payload + 8)) << f;
        }
        EXPECT_EQ(Field(frames[1], "length"), "558");
        EXPECT_EQ(Field(frames[1], "total_length"), "544");
        EXPECT_EQ(Field(frames[1], "udp_length"), "524");
        EXPECT_EQ(Field(frames[3], "payload_length"), "5");

        // The device's kernel took every frame: the image arrives whole.
        const std::string image = RandomBytes(kImageSize, 13);
        ASSERT_EQ(client.Write(image, true, "", 1), Ravik2::TFTP_STEP_DONE) << client.tftp.GetLastError();
        ASSERT_TRUE(responder.WaitFor("\"written\"").has_value());
        EXPECT_TRUE(ReadFile(device.Root() /
                             std::to_string(static_cast<int32_t>(client.tftp.GetChecksum()))) == image);
    });
}

TEST(PcapTftp, BeyondTheLinkThroughTheGateway) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        nettest::CNetns& router = net.AddNamespace();
        tftptest::DeviceLink device(net);
        ASSERT_TRUE(net.AddVeth({net.Home(), "tveth0", "10.8.0.1/24", ""},
                                {router, "r0", "10.8.0.254/24", kRouterMac}));
        ASSERT_TRUE(net.AddVeth({router, "r1", "10.9.0.254/24", ""},
                                {device.Device(), "eth0", "10.9.0.2/24", kNeuron}));
        ASSERT_TRUE(router.Run({"sysctl", "-qw", "net.ipv4.ip_forward=1"}));
        ASSERT_TRUE(net.Home().Ip("route add default via 10.8.0.254"));
        ASSERT_TRUE(device.Device().Ip("route add default via 10.9.0.254"));
        tftptest::TftpResponder responder, routerCapture;
        ASSERT_TRUE(responder.Start(device.Device(), device.Root().string()));
        ASSERT_TRUE(
            routerCapture.Start(router, device.Root().string(), {"--capture", "r0", "--capture-only"}));

        auto tftp = Ravik2::CreateTftpClient(Ravik2::Libpcap(), 0, kNeuron, "10.9.0.2");
        ASSERT_TRUE(tftp);
        auto* frames = dynamic_cast<Ravik2::CWinPcapTFTPClient*>(tftp.get());
        ASSERT_NE(frames, nullptr);
        EXPECT_EQ(frames->GetDestinationMac(), "02:00:00:00:0A:FE");
        EXPECT_EQ(frames->GetAdapterName(), "tveth0");
        Client client(device.Work(), std::move(tftp));

        const std::string image = RandomBytes(kImageSize, 14);
        ASSERT_EQ(client.Write(image, true, "", 1), Ravik2::TFTP_STEP_DONE) << client.tftp.GetLastError();
        ASSERT_TRUE(responder.WaitFor("\"written\"").has_value());
        EXPECT_TRUE(ReadFile(device.Root() /
                             std::to_string(static_cast<int32_t>(client.tftp.GetChecksum()))) == image);
        auto seen = Frames(routerCapture, "10.9.0.2", 1);
        ASSERT_FALSE(seen.empty());
        for (const std::string& f : seen) EXPECT_EQ(Field(f, "dst_mac"), kRouterMac) << f;

        // A second default gateway on the one adapter: frames cannot be addressed, and the
        // transfer goes over sockets.
        ASSERT_TRUE(net.Home().Ip("route add default via 10.8.0.253 metric 200"));
        LogCapture log;
        auto sockets = Ravik2::CreateTftpClient(Ravik2::Libpcap(), 0, kNeuron, "10.9.0.2");
        EXPECT_NE(dynamic_cast<Ravik2::CWinSocketTFTPClient*>(sockets.get()), nullptr);
        EXPECT_TRUE(
            log.Contains("CWinPcapTFTPClient::SetClient - Error more then one Default Gateway detected"));
        EXPECT_TRUE(
            log.Contains("raw frames unavailable (no gateway MAC can be chosen: more than one default "
                         "gateway), using the socket transport for 10.9.0.2"));

        // A gateway that never answers ARP: the wait for its MAC ends on a stop request.
        ASSERT_TRUE(net.Home().Ip("route del default via 10.8.0.253"));
        ASSERT_TRUE(net.Home().Ip("route del default via 10.8.0.254"));
        ASSERT_TRUE(net.Home().Ip("route add default via 10.8.0.77"));
        LogCapture stopped;
        EXPECT_EQ(
            Ravik2::CreateTftpClient(Ravik2::Libpcap(), 0, kNeuron, "10.9.0.2", 69, [] { return true; }),
            nullptr);
        EXPECT_TRUE(stopped.Contains("CWinPcapTFTPClient::SetClient - cancelled"));
        EXPECT_FALSE(stopped.Contains("Error Default Gateway not detected"));
    });
}

// Where frames cannot be sent (libpcap refuses, or the device's MAC cannot address a frame),
// the socket transport takes over, the log says why, and the transfer completes.
TEST(PcapTftp, FallsBackToSocketsWhereFramesCannotBeSent) {
    struct Case {
        const char* what;
        const char* mac;
        const Ravik2::PcapFunctions* pcap;
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases = {
        {"capture refused",
         kNeuron,
         RefusingPcap(),
         {"raw frames unavailable (the capture device cannot be opened)", "Operation not permitted"}},
        {"no MAC", "", nullptr, {"raw frames unavailable (the device MAC \"\" is empty)"}},
        {"malformed MAC",
         "02:11:22",
         nullptr,
         {"raw frames unavailable (the device MAC \"02:11:22\" is malformed)"}},
        {"zero MAC",
         "00:00:00:00:00:00",
         nullptr,
         {"raw frames unavailable (the device MAC \"00:00:00:00:00:00\" is all zero)"}},
    };
    nettest::RunInNetns([&cases](nettest::CNetBench& net) {
        tftptest::DeviceLink device(net);
        ASSERT_TRUE(device.Link(kNeuron));
        tftptest::TftpResponder responder;
        ASSERT_TRUE(responder.Start(device.Device(), device.Root().string()));
        unsigned seed = 15;
        for (const Case& c : cases)
            ExpectSocketsServe(c.what, c.pcap, c.mac, kDeviceIp, c.logged, device, responder, seed++);
    });
}

// A device beyond the link that frames cannot reach because no gateway MAC can be chosen (one
// adapter without a default gateway; several adapters and a route without a gateway), or because
// libpcap refuses before any gateway is looked for: the gateway refusal ends only the frame
// attempt, the transfer goes over sockets, and the log says why.
TEST(PcapTftp, FallsBackToSocketsWhereNoGatewayMacCanBeChosen) {
    struct Case {
        const char* what;
        const Ravik2::PcapFunctions* pcap;
        std::function<bool(nettest::CNetBench&)> setUp;  // kept for the later cases
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases = {
        {"capture refused",
         RefusingPcap(),
         nullptr,
         {"raw frames unavailable (the capture device cannot be opened)"}},
        {"one adapter, no default gateway",
         nullptr,
         nullptr,
         {"CWinPcapTFTPClient::SetClient - Error No Default Gateway detected",
          "raw frames unavailable (no gateway MAC can be chosen: no default gateway)"}},
        {"two adapters, a route without a gateway",
         nullptr,
         [](nettest::CNetBench& net) {
             return net.AddVeth({net.Home(), "tveth1", "10.7.0.1/24", ""},
                                {net.AddNamespace(), "eth0", "", ""});
         },
         {"CWinPcapTFTPClient::SetClient - Error Default Gateway not detected",
          "raw frames unavailable (no gateway MAC can be chosen: the route to the device has no gateway)"}},
    };
    nettest::RunInNetns([&cases](nettest::CNetBench& net) {
        // The device has a second subnet on its link, reached by a route without a gateway.
        tftptest::DeviceLink device(net);
        ASSERT_TRUE(device.Link(kNeuron));
        ASSERT_TRUE(device.Device().Ip("addr add 10.9.0.2/24 dev eth0"));
        ASSERT_TRUE(net.Home().Ip("route add 10.9.0.0/24 dev tveth0"));
        tftptest::TftpResponder responder;
        ASSERT_TRUE(responder.Start(device.Device(), device.Root().string(), {"--address", "10.9.0.2"}));
        unsigned seed = 30;
        for (const Case& c : cases) {
            if (c.setUp) {
                ASSERT_TRUE(c.setUp(net)) << c.what;
            }
            ExpectSocketsServe(c.what, c.pcap, kNeuron, "10.9.0.2", c.logged, device, responder, seed++);
        }
    });
}

// Frames go only onto Ethernet links: toward a device behind a tunnel (a tun device, which carries
// bare IP packets) the transfer takes the socket transport, and the log says why.
TEST(PcapTftp, NoFramesOntoLinksThatAreNotEthernet) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        ASSERT_TRUE(net.Home().Ip("tuntap add dev tun0 mode tun"));
        ASSERT_TRUE(net.Home().Ip("addr add 10.5.0.1/24 dev tun0"));
        ASSERT_TRUE(net.Home().Ip("link set tun0 up"));
        LogCapture log;
        auto tftp = Ravik2::CreateTftpClient(Ravik2::Libpcap(), 0, kNeuron, "10.5.0.2");
        EXPECT_NE(dynamic_cast<Ravik2::CWinSocketTFTPClient*>(tftp.get()), nullptr);
        EXPECT_TRUE(log.Contains("CWinPcapTFTPClient::OpenPcapSocket - tun0 is no Ethernet link"));
        EXPECT_TRUE(
            log.Contains("raw frames unavailable (the link facing the device is not Ethernet), using the "
                         "socket transport for 10.5.0.2"));
    });
}
