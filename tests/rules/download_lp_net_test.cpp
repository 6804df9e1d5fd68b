// Download LP end to end through the main sheet: the press builds the image, the device manager
// erases the master's store and writes the image by TFTP (raw frames, or sockets to tftpd-hpa),
// and the result comes back through the sheet to the button and the log. Failures: a silent
// master, a checksum refused by the device, a master with local processing off.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "sheet_fixture.h"

namespace sheettest {
namespace {

// The value of a field of a JSON event line of the responder.
std::string JsonField(const std::string& line, const std::string& key) {
    size_t at = line.find("\"" + key + "\": ");
    if (at == std::string::npos) return "";
    at += key.size() + 4;
    if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    return line.substr(at, line.find_first_of(",}", at) - at);
}

// Checks the written file against the built image, byte for byte.
void ExpectWrittenImage(SheetSite& site, const std::string& written, const char* imageName) {
    EXPECT_EQ(JsonField(written, "length"), "130536") << written;
    EXPECT_EQ(JsonField(written, "checksum_ok"), "true") << written;
    const std::string built = tftptest::ReadFile(site.images.filePath(imageName).toStdString());
    EXPECT_EQ(built.size(), 130536u);
    EXPECT_TRUE(tftptest::ReadFile(site.link.Root() / JsonField(written, "name")) == built);
}

TEST(DownloadLPNet, RawFramesToTheMaster) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SheetSite site(net);
        ASSERT_TRUE(site.Start("Ravik RF RDR", "", {"--capture", "eth0"}));
        site.ReadyRules(false);
        ASSERT_TRUE(site.Open(300));
        site.page->DownloadButton()->click();
        ASSERT_TRUE(site.WaitForLook(Look::Successful)) << site.Caption();
        EXPECT_EQ(site.looks, (std::vector<Look>{Look::Building, Look::Downloading, Look::Successful}));
        EXPECT_EQ(site.Caption(), "Successful");
        EXPECT_TRUE(site.Logged("Download LP finished Successfully"));
        const auto written = site.tftp.WaitFor("\"written\"");
        ASSERT_TRUE(written);
        ExpectWrittenImage(site, *written, "LocalProc.bin");
        // Hand-built frames: the tool's own TTL of 128 (the kernel's sockets use 64). The image
        // itself is checked above; the capture may miss frames on a loaded machine, so every
        // frame it did see must be ours.
        size_t frames = 0;
        for (const std::string& event : site.tftp.Events("\"frame\"", 1))
            if (event.find("\"frame\"") != std::string::npos &&
                JsonField(event, "dst").find(":69") != std::string::npos) {
                ++frames;
                EXPECT_EQ(JsonField(event, "ttl"), "128") << event;
            }
        EXPECT_GT(frames, 0u);
        // The plain look comes back after the reset time.
        ASSERT_TRUE(site.WaitForLook(Look::Plain));
        EXPECT_EQ(site.Caption(), "");
        EXPECT_EQ(site.Boxes(), std::vector<std::string>{});
    });
}

TEST(DownloadLPNet, SocketsToTftpdAndAnEspaMaster) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SheetSite site(net);
        ASSERT_TRUE(site.Start("Ravik ESPA", "", {}, true));
        site.ReadyRules(true);
        ASSERT_TRUE(site.Open());
        ASSERT_TRUE(site.page->EspaTable()->isVisible());
        site.page->DownloadButton()->click();
        ASSERT_TRUE(site.WaitForLook(Look::Successful)) << site.Caption();
        EXPECT_TRUE(site.Logged("Download LP finished Successfully"));
        const std::string built = tftptest::ReadFile(site.images.filePath("ESPALocalProc.bin").toStdString());
        ASSERT_EQ(built.size(), 130536u);
        uint32_t sum = 0;
        for (unsigned char c : built) sum += c;
        // tftpd-hpa stores the file under the name the tool asked for: the image's checksum.
        EXPECT_TRUE(tftptest::ReadFile(site.link.Root() / std::to_string(static_cast<int32_t>(sum))) ==
                    built);
    });
}

// A silent master ends in the guard; once it answers, a new press succeeds.
TEST(DownloadLPNet, ASilentMasterEndsInTheGuard) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SheetSite site(net);
        ASSERT_TRUE(site.Start("Ravik RF RDR"));
        site.ReadyRules(false);
        ASSERT_TRUE(site.Open(60000, 1500));
        site.sim.Command(R"({"cmd": "mode", "device": "*", "mode": "silent"})");
        site.page->DownloadButton()->click();
        // Its erase request may have reached the master: closing asks first.
        site.prompter.QueueAnswer(Controls::IDNO);
        EXPECT_FALSE(site.sheet->OnCloseRequest());
        EXPECT_EQ(site.Boxes().size(), 1u);
        ASSERT_TRUE(site.WaitForLook(Look::TimedOut)) << site.Caption();
        EXPECT_EQ(site.Caption(), "Failed");
        EXPECT_TRUE(site.Logged("Download LP Failed - Timeout"));
        // The button says "Failed" for a few seconds only: a box keeps the reason.
        EXPECT_EQ(site.Boxes(),
                  std::vector<std::string>{"Download LP Failed - Timeout\nThe device did not answer."});
        site.prompter.Clear();
        site.sim.Command(R"({"cmd": "mode", "device": "*", "mode": "normal"})");
        site.page->DownloadButton()->click();
        ASSERT_TRUE(site.WaitForLook(Look::Successful)) << site.Caption();
        EXPECT_EQ(site.Boxes(), std::vector<std::string>{});
    });
}

// The master takes the image's write request and then leaves its second block unanswered, so
// the first write runs out of sends and the second succeeds: the page's wait ends while the image
// is still being written, and says so; closing meanwhile asks first (No keeps the program, Yes
// closes it with the cut logged under the master's name); the real end still reaches the button
// and the log.
TEST(DownloadLPNet, TheWaitEndsWhileTheImageIsWritten) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SheetSite site(net);
        ASSERT_TRUE(site.Start("Ravik RF RDR", "", {"--mode", "fail-first", "--fail-at", "2"}));
        site.ReadyRules(false);
        ASSERT_TRUE(site.Open(60000, 3600000));
        site.page->DownloadButton()->click();
        ASSERT_TRUE(site.tftp.WaitFor("\"unanswered\""));
        // The guard ends now (a new interval restarts the running timer).
        site.page->Download().SetTimes(60000, 1);
        ASSERT_TRUE(site.WaitForLook(Look::TimedOut)) << site.Caption();
        EXPECT_EQ(site.Boxes(), std::vector<std::string>{"Download LP Failed - Timeout\n"
                                                         "The image was still being written to the master "
                                                         "when the wait ended.\n"
                                                         "Its end is shown on the Download LP button when it "
                                                         "comes, and logged."});
        EXPECT_TRUE(site.Logged("Download LP Failed - Timeout: The image was still being written"));
        // A second press would erase the master again: refused while the image is written.
        site.page->DownloadButton()->click();
        EXPECT_EQ(site.Boxes(), std::vector<std::string>{"The image of Master is still being written. A new "
                                                         "Download LP would erase the master again: please "
                                                         "wait until the end of this one is shown."});
        EXPECT_EQ(site.page->Download().GetState(), Look::TimedOut);

        auto* close = site.sheet->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
        ASSERT_NE(close, nullptr);
        const std::string question =
            "A Download LP to Master is running: the master's configuration is erased and being written. "
            "Closing now leaves the master with no configuration until the next Download LP.\nClose anyway?";
        site.prompter.QueueAnswer(Controls::IDNO);
        close->click();
        EXPECT_EQ(site.Boxes(), std::vector<std::string>{question});
        EXPECT_TRUE(site.sheet->isVisible());
        EXPECT_FALSE(site.Logged("the transfer is cut"));
        site.prompter.QueueAnswer(Controls::IDYES);
        close->click();
        EXPECT_EQ(site.Boxes(), std::vector<std::string>{question});
        EXPECT_FALSE(site.sheet->isVisible());
        EXPECT_TRUE(site.Logged("Closing while the Download LP of Master (" + std::to_string(site.master) +
                                ") runs: the transfer is cut"));

        // The manager still runs here (the test did not end the program): the second write ends
        // the download, and the button and the log say so.
        ASSERT_TRUE(site.WaitForLook(Look::Successful, 120000)) << site.Caption();
        EXPECT_TRUE(site.Logged("Download LP finished Successfully"));
        EXPECT_EQ(site.Boxes(), std::vector<std::string>{});
        size_t erases = 0;
        for (const std::string& line : site.sim.Received())
            erases += line.find(R"(["Type", "LocalProc"])") != std::string::npos ? 1 : 0;
        EXPECT_EQ(erases, 1u);
    });
}

// The device refuses the image's checksum, or reports local processing off: "Failed" and the
// result's text in a box.
TEST(DownloadLPNet, TheDeviceRefuses) {
    struct Case {
        const char* what;
        std::string simExtra;
        std::vector<std::string> responder;
        std::string box;
    };
    const Case cases[] = {
        {"checksum error",
         "",
         {"--mode", "checksum-error"},
         "Fail to download firmaware\nThe device refused the transfer: #0:Checksum error."},
        {"local processing off",
         ", \"local_proc\": 0",
         {},
         "Local proc is not enabled for [Master] master device"},
    };
    for (const Case& c : cases) {
        nettest::RunInNetns([&c](nettest::CNetBench& net) {
            SheetSite site(net);
            ASSERT_TRUE(site.Start("Ravik RF RDR", c.simExtra, c.responder));
            site.ReadyRules(false);
            ASSERT_TRUE(site.Open(60000));
            site.page->DownloadButton()->click();
            ASSERT_TRUE(site.WaitForLook(Look::Failed)) << c.what << ": " << site.Caption();
            EXPECT_EQ(site.Caption(), "Failed") << c.what;
            EXPECT_TRUE(site.Logged("Download LP Failed")) << c.what;
            ASSERT_TRUE(WaitUntil([&] { return !site.prompter.Calls().empty(); })) << c.what;
            EXPECT_EQ(site.Boxes(), std::vector<std::string>{c.box}) << c.what;
        });
    }
}

}  // namespace
}  // namespace sheettest
