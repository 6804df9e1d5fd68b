// The TFTP client against tftpd-hpa, the real server, started in a device namespace behind a
// veth link; also with packet loss on that link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "comm/tftp.h"
#include "comm/tftpsocket.h"
#include "net/netns.h"
#include "tftp_test_util.h"

namespace {

namespace fs = std::filesystem;
using Ravik2::CWinSocketTFTPClient;
using tftptest::Client;
using tftptest::kDeviceIp;
using tftptest::kImageSize;
using tftptest::RandomBytes;
using tftptest::ReadFile;
using tftptest::WriteFile;

// tftpd-hpa in the device namespace, serving (and receiving into) the link's folder.
class TftpdDevice : public tftptest::DeviceLink {
public:
    explicit TftpdDevice(nettest::CNetBench& net) : DeviceLink(net) {}

    // Links the namespaces and starts the server, which retransmits after 100 ms and lingers as
    // long after its final ACK. The client's waits (tftptest::Client) are set around these: it
    // re-sends a block within the server's linger, and waits for a block long enough to see a
    // retransmission.
    bool Start() {
        if (!Link()) return false;
        m_server =
            Device().Spawn({"in.tftpd", "-4", "-L", "-c", "-p", "-u", "root", "-s", "-a",
                            std::string(tftptest::kDeviceIp) + ":69", "-T", "100000", Root().string()});
        if (!m_server.Running()) return false;
        // Ready once a read of a missing file is refused by the server.
        CWinSocketTFTPClient probe;
        Ravik2::TftpReadPolicy policy = Ravik2::TftpReadPolicy::Viewer();
        policy.blockWaitMs = 100;
        policy.printDone = false;
        probe.SetReadPolicy(policy);
        for (int i = 0; i < 30; ++i) {
            if (!probe.StartRead("probe", tftptest::kDeviceIp, 69) &&
                std::string(probe.GetLastError()).rfind("#1:", 0) == 0)
                return true;
        }
        return false;
    }

private:
    nettest::CProcess m_server;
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
