// The TFTP client against tftpd-hpa, the real server, started in a device namespace behind a
// veth link; also with packet loss on that link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "comm/tftp.h"
#include "comm/tftpsocket.h"
#include "net/netns.h"
#include "tftp_test_util.h"

namespace {

namespace fs = std::filesystem;
using Ravik2::CWinSocketTFTPClient;

constexpr const char* kDeviceIp = "10.8.0.2";
constexpr size_t kImageSize = 130536;

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random() & 0xFF);
    return s;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A device namespace running tftpd-hpa on kDeviceIp, serving (and receiving into) a folder of
// the test. The body of the test runs in the home namespace, 10.8.0.1.
class TftpdDevice {
public:
    explicit TftpdDevice(nettest::CNetBench& net) : m_net(net), m_dev(net.AddNamespace()) {
        m_root = fs::path(testing::TempDir()) / ("tftpd_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        m_work = m_root.string() + "_work";
        fs::create_directories(m_work);
    }
    ~TftpdDevice() {
        fs::remove_all(m_root);
        fs::remove_all(m_work);
    }

    // Links the namespaces and starts the server, which retransmits after 100 ms and lingers as
    // long after its final ACK. The client's waits below are set around these: it re-sends a block
    // within the server's linger, and waits for a block long enough to see a retransmission.
    bool Start() {
        if (!m_net.AddVeth({m_net.Home(), "tveth0", "10.8.0.1/24", ""}, {m_dev, "eth0", "10.8.0.2/24", ""}))
            return false;
        m_server = m_dev.Spawn({"in.tftpd", "-4", "-L", "-c", "-p", "-u", "root", "-s", "-a",
                                std::string(kDeviceIp) + ":69", "-T", "100000", m_root.string()});
        if (!m_server.Running()) return false;
        // Ready once a read of a missing file is refused by the server.
        CWinSocketTFTPClient probe;
        Ravik2::TftpReadPolicy policy = Ravik2::TftpReadPolicy::Viewer();
        policy.blockWaitMs = 100;
        policy.printDone = false;
        probe.SetReadPolicy(policy);
        for (int i = 0; i < 30; ++i) {
            if (!probe.StartRead("probe", kDeviceIp, 69) &&
                std::string(probe.GetLastError()).rfind("#1:", 0) == 0)
                return true;
        }
        return false;
    }
    // Drops a share of the UDP datagrams each side receives, after they left the sender.
    bool AddLoss(int percent) {
        for (nettest::CNetns* ns : {&m_net.Home(), &m_dev}) {
            if (!ns->Run({"nft", "add table inet loss"}) ||
                !ns->Run({"nft", "add chain inet loss in { type filter hook input priority 0 ; }"}) ||
                !ns->Run({"nft", "add rule inet loss in meta l4proto udp numgen random mod 100 < " +
                                     std::to_string(percent) + " drop"}))
                return false;
        }
        return true;
    }
    fs::path Root() const { return m_root; }
    // A folder of the test outside the server's.
    fs::path Work() const { return m_work; }

private:
    nettest::CNetBench& m_net;
    nettest::CNetns& m_dev;
    nettest::CProcess m_server;
    fs::path m_root;
    fs::path m_work;
};

// A client set up for the device, with the waits shortened.
struct Client {
    CWinSocketTFTPClient tftp;
    fs::path dir;

    explicit Client(const fs::path& work) : dir(work) {
        Ravik2::TftpWriteTimeouts w;
        w.requestAckMs = 300;
        w.blockAckMs = 50;
        tftp.SetWriteTimeouts(w);
        Ravik2::TftpReadPolicy r = Ravik2::TftpReadPolicy::Corvel();
        r.blockWaitMs = 250;
        tftp.SetReadPolicy(r);
        tftp.SetClient(0, "", kDeviceIp, 69);
        tftp.Open();
    }
    // Writes as the transfer thread does: up to three attempts to be answered, and a second
    // pass when the first one fails (a lost final ACK cannot be told from a lost transfer).
    int Write(const std::string& bytes, bool raw, const std::string& pid = "") {
        fs::path file = dir / "upload.bin";
        WriteFile(file, bytes);
        tftp.SetExpectedPid(pid);
        int status = Ravik2::TFTP_STEP_ERROR;
        for (int pass = 0; pass < 2 && status == Ravik2::TFTP_STEP_ERROR; ++pass) {
            for (int attempt = 0; attempt < 3 && status == Ravik2::TFTP_STEP_ERROR; ++attempt)
                status = tftp.StartWrite(file.c_str(), raw);
            while (status == Ravik2::TFTP_STEP_CONTINUE) status = tftp.Step();
        }
        return status;
    }
    int Read(const char* name) {
        tftp.SetSize(Ravik2::kTftpImageReadCapacity);
        int status = tftp.StartRead(name);
        while (status == Ravik2::TFTP_STEP_CONTINUE) status = tftp.Step();
        return status;
    }
    std::string Received() const {
        return tftp.GetBuffer()
                   ? std::string(reinterpret_cast<const char*>(tftp.GetBuffer()), tftp.GetBytesTransferred())
                   : std::string();
    }
};

}  // namespace

TEST(TftpServer, WritesArriveAsSent) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        TftpdDevice device(net);
        ASSERT_TRUE(device.Start());
        Client client(device.Work());

        const std::string image = RandomBytes(kImageSize, 1);
        // 11,764,705 bytes of 0xFF and one of 225 add up to 3,000,000,000.
        std::string big(11764705, '\xff');
        big += static_cast<char>(225);
        struct Case {
            const char* what;
            std::string file;
            bool raw;
            std::string remoteName;
            std::string arrives;
            uint32_t blocks;
        } cases[] = {
            {"image", image, true, "", image, 255},
            {"multiple of 512 ends with an empty block", RandomBytes(1024, 2), true, "", RandomBytes(1024, 2),
             3},
            {"firmware", tftptest::FirmwareFile("Ravik RF RDR", big), false, "-1294967296", big, 22978},
        };
        for (const Case& c : cases) {
            ASSERT_EQ(client.Write(c.file, c.raw, "ravik rf rdr"), Ravik2::TFTP_STEP_DONE)
                << c.what << ": " << client.tftp.GetLastError();
            std::string name = c.remoteName.empty()
                                   ? std::to_string(static_cast<int32_t>(client.tftp.GetChecksum()))
                                   : c.remoteName;
            EXPECT_TRUE(ReadFile(device.Root() / name) == c.arrives) << c.what;
            EXPECT_EQ(client.tftp.GetBlockNumber() - 1, c.blocks) << c.what;
        }
    });
}

TEST(TftpServer, Reads) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        TftpdDevice device(net);
        ASSERT_TRUE(device.Start());
        const std::string image = RandomBytes(kImageSize, 3);
        const std::string history = RandomBytes(131072, 4);
        WriteFile(device.Root() / "AA52", image);
        WriteFile(device.Root() / "lpHistory.bin", history);
        WriteFile(device.Root() / "toolong.bin", RandomBytes(131073, 5));

        Client corvel(device.Work());
        ASSERT_EQ(corvel.Read("image.bin"), Ravik2::TFTP_STEP_DONE) << corvel.tftp.GetLastError();
        EXPECT_TRUE(corvel.Received() == image);

        struct Case {
            const char* name;
            bool ok;
            std::string content;
            const char* error;
        } cases[] = {
            {"image.bin", true, image, ""},
            {"lpHistory.bin", true, history, ""},  // exactly fills the buffer
            {"toolong.bin", false, "", "Alloaction error, buffer to small"},
            {"missing.bin", false, "", "#1:File not found"},
        };
        for (const Case& c : cases) {
            CWinSocketTFTPClient viewer;
            Ravik2::TftpReadPolicy policy = Ravik2::TftpReadPolicy::Viewer();
            policy.printDone = false;
            viewer.SetReadPolicy(policy);
            EXPECT_EQ(viewer.StartRead(c.name, kDeviceIp, 69), c.ok)
                << c.name << ": " << viewer.GetLastError();
            if (c.ok)
                EXPECT_TRUE(std::string(reinterpret_cast<const char*>(viewer.GetBuffer()),
                                        viewer.GetBytesTransferred()) == c.content)
                    << c.name;
            else
                EXPECT_STREQ(viewer.GetLastError(), c.error) << c.name;
        }
    });
}

TEST(TftpServer, SurvivesPacketLoss) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        TftpdDevice device(net);
        ASSERT_TRUE(device.Start());
        ASSERT_TRUE(device.AddLoss(10));
        Client client(device.Work());
        const std::string image = RandomBytes(kImageSize, 6);

        ASSERT_EQ(client.Write(image, true), Ravik2::TFTP_STEP_DONE) << client.tftp.GetLastError();
        fs::path written = device.Root() / std::to_string(static_cast<int32_t>(client.tftp.GetChecksum()));
        EXPECT_TRUE(ReadFile(written) == image);

        fs::rename(written, device.Root() / "AA52");
        int status = Ravik2::TFTP_STEP_ERROR;
        for (int attempt = 0; attempt < 3 && status != Ravik2::TFTP_STEP_DONE; ++attempt)
            status = client.Read("image.bin");
        ASSERT_EQ(status, Ravik2::TFTP_STEP_DONE) << client.tftp.GetLastError();
        EXPECT_TRUE(client.Received() == image);
    });
}
