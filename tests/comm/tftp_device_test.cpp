// The TFTP client against the simulated device's TFTP service (tests/sim/tftp_responder.py) in a
// device namespace: the device's own error, silence, a failed pass followed by the reset datagram
// and a good pass, and a stray sender.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/tftp.h"
#include "tftp_test_util.h"

namespace {

using tftptest::Client;
using tftptest::kImageSize;
using tftptest::RandomBytes;
using tftptest::ReadFile;
using tftptest::WriteFile;

struct SimDevice : tftptest::DeviceLink {
    explicit SimDevice(nettest::CNetBench& net) : DeviceLink(net) {}
    bool Start(const std::vector<std::string>& args = {}) {
        return Link() && responder.Start(Device(), Root().string(), args);
    }
    tftptest::TftpResponder responder;
};

int RunToEnd(Ravik2::CTFTPClient& tftp, int status) {
    while (status == Ravik2::TFTP_STEP_CONTINUE) status = tftp.Step();
    return status;
}

}  // namespace

TEST(TftpDevice, ImageWrittenAndReadBack) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SimDevice device(net);
        ASSERT_TRUE(device.Start());
        Client client(device.Work());
        const std::string image = RandomBytes(kImageSize, 7);
        ASSERT_EQ(client.Write(image, true, "", 1), Ravik2::TFTP_STEP_DONE) << client.tftp.GetLastError();
        ASSERT_TRUE(device.responder.WaitFor("\"written\"").has_value());
        std::string name = std::to_string(static_cast<int32_t>(client.tftp.GetChecksum()));
        EXPECT_TRUE(ReadFile(device.Root() / name) == image);

        WriteFile(device.Root() / "AA52", image);
        ASSERT_EQ(client.Read("image.bin"), Ravik2::TFTP_STEP_DONE) << client.tftp.GetLastError();
        EXPECT_TRUE(client.Received() == image);
        EXPECT_EQ(device.responder.Count("\"checksum_ok\": true", 1), 1u);
    });
}

TEST(TftpDevice, FailuresEndWithTheirTexts) {
    // The wait for what never comes is short (it decides nothing there); every wait for an
    // answer the device does give keeps the product's wide margin (0).
    struct Waits {
        int requestAckMs, blockAckMs, blockWaitMs;
    };
    struct Case {
        const char* mode;
        bool write;
        const char* error;
        const char* counted;  // an event of the device...
        size_t count;         // ...seen this often
        Waits waits;
    } cases[] = {
        // The device's own refusal ends the write at once: no block is sent again.
        {"checksum-error", true, "#0:Checksum error", "\"ignored\"", 0, {0, 0, 0}},
        {"silent", true, "Read wait timeout.", "\"WRQ\"", 1, {200, 0, 0}},
        {"mute", true, "No answer.", "\"unanswered\"", 6, {0, 100, 0}},
        {"silent", false, "Can't get packet.", "\"RRQ\"", 5, {0, 0, 200}},
        {"mute", false, "Can't get packet.", "\"RRQ\"", 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        nettest::RunInNetns([&](nettest::CNetBench& net) {
            SimDevice device(net);
            ASSERT_TRUE(device.Start({"--mode", c.mode}));
            WriteFile(device.Root() / "AA52", RandomBytes(kImageSize, 8));
            Client client(device.Work());
            Ravik2::TftpWriteTimeouts writeWaits;
            if (c.waits.requestAckMs > 0) writeWaits.requestAckMs = c.waits.requestAckMs;
            if (c.waits.blockAckMs > 0) writeWaits.blockAckMs = c.waits.blockAckMs;
            client.tftp.SetWriteTimeouts(writeWaits);
            Ravik2::TftpReadPolicy readWaits = Ravik2::TftpReadPolicy::Corvel();
            if (c.waits.blockWaitMs > 0) readWaits.blockWaitMs = c.waits.blockWaitMs;
            client.tftp.SetReadPolicy(readWaits);
            int status;
            if (c.write) {
                WriteFile(device.Work() / "image", RandomBytes(kImageSize, 9));
                status =
                    RunToEnd(client.tftp, client.tftp.StartWrite((device.Work() / "image").c_str(), true));
            } else {
                status = client.Read("image.bin");
            }
            EXPECT_EQ(status, Ravik2::TFTP_STEP_ERROR) << c.mode;
            EXPECT_STREQ(client.tftp.GetLastError(), c.error) << c.mode;
            EXPECT_EQ(device.responder.Count(c.counted, c.count), c.count)
                << c.mode << (c.write ? " write" : " read");
        });
    }
}

TEST(TftpDevice, SecondPassAfterResetSucceeds) {
    // The transfer thread's recovery: the first pass stops being answered, the reset datagram
    // goes to the device, and the second pass writes the file.
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SimDevice device(net);
        ASSERT_TRUE(device.Start({"--mode", "fail-first", "--fail-at", "3"}));
        Client client(device.Work());
        const std::string image = RandomBytes(kImageSize, 10);
        std::string path = (device.Work() / "image").string();
        WriteFile(path, image);

        // Block 3 is never answered in the first pass: a short wait decides nothing there.
        Ravik2::TftpWriteTimeouts waits;
        waits.blockAckMs = 100;
        client.tftp.SetWriteTimeouts(waits);
        EXPECT_EQ(RunToEnd(client.tftp, client.tftp.StartWrite(path.c_str(), true)), Ravik2::TFTP_STEP_ERROR);
        EXPECT_STREQ(client.tftp.GetLastError(), "No answer.");
        client.tftp.SetWriteTimeouts(Ravik2::TftpWriteTimeouts{});
        EXPECT_TRUE(client.tftp.SendRaw("ab", 3));
        client.tftp.Reset();
        auto reset = device.responder.WaitFor("\"reset\"");
        ASSERT_TRUE(reset.has_value());
        EXPECT_NE(reset->find("\"616200\""), std::string::npos) << *reset;

        EXPECT_EQ(RunToEnd(client.tftp, client.tftp.StartWrite(path.c_str(), true)), Ravik2::TFTP_STEP_DONE)
            << client.tftp.GetLastError();
        ASSERT_TRUE(device.responder.WaitFor("\"written\"").has_value());
        EXPECT_EQ(device.responder.Count("\"written\"", 1), 1u);
        EXPECT_TRUE(ReadFile(device.Root() /
                             std::to_string(static_cast<int32_t>(client.tftp.GetChecksum()))) == image);
    });
}

TEST(TftpDevice, StrayFromThirdAddressChangesNothing) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SimDevice device(net);
        ASSERT_TRUE(device.Link());
        ASSERT_TRUE(device.Device().Ip("addr add 10.8.0.3/24 dev eth0"));
        ASSERT_TRUE(device.responder.Start(device.Device(), device.Root().string(),
                                           {"--mode", "stray", "--stray-from", "10.8.0.3"}));
        Client client(device.Work());
        const std::string image = RandomBytes(kImageSize, 11);
        ASSERT_EQ(client.Write(image, true, "", 1), Ravik2::TFTP_STEP_DONE) << client.tftp.GetLastError();
        ASSERT_TRUE(device.responder.WaitFor("\"written\"").has_value());
        EXPECT_TRUE(ReadFile(device.Root() /
                             std::to_string(static_cast<int32_t>(client.tftp.GetChecksum()))) == image);
        // Both stray datagrams were answered with ERROR 5 "Unknown transfer ID".
        EXPECT_EQ(device.responder.Count("\"hex\": \"00050005556e6b6e6f776e207472616e73666572204944", 2), 2u);
        EXPECT_EQ(device.responder.Count("\"stray_answer\"", 2), 2u);
    });
}
