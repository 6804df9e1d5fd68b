// The viewer against a real TFTP server: tftpd-hpa in a device namespace serves the image
// ("AA52") and the history made by the python fixture writer; the window fetches both and
// writes the two reports; a silent address ends with the client's error.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "comm/tftpsocket.h"
#include "net/netns.h"
#include "report/zorede/profile.h"
#include "viewer_fixture.h"

using zoredetest::ViewerTest;

namespace {

constexpr const char* kDeviceIp = "10.7.0.2";
constexpr const char* kSilentIp = "10.7.0.9";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The report without its header date, which is today's.
std::string WithoutDate(const std::string& report) {
    return std::regex_replace(report, std::regex("Date='[0-9/]*'"), "Date=''");
}

std::string Golden(const char* name) {
    return Slurp(std::string(CORVEL_SOURCE_DIR) + "/tests/fixtures/report/golden/" + name);
}

// Writes the fixture image as "AA52" and the fixture history as "lpHistory.bin" into folder.
bool WriteDeviceFiles(const std::string& folder) {
    const std::string script =
        "import sys; sys.path.insert(0, sys.argv[1]); import fixtures; "
        "fixtures.full_image().write(sys.argv[2] + '/AA52'); "
        "fixtures.full_history().write(sys.argv[2] + '/lpHistory.bin')";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + CORVEL_SOURCE_DIR +
                                "/tests/fixtures/report' '" + folder + "'";
    return std::system(command.c_str()) == 0;
}

// Ready once a read of a missing file is refused by the server.
bool WaitForServer() {
    Ravik2::CWinSocketTFTPClient probe;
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

TEST_F(ViewerTest, ReportsFromTheDeviceAndASilentAddress) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        nettest::CNetns& device = net.AddNamespace();
        ASSERT_TRUE(net.AddVeth({net.Home(), "zveth0", "10.7.0.1/24", ""},
                                {device, "eth0", std::string(kDeviceIp) + "/24", ""}));
        const std::string served = folder + "/device";
        std::filesystem::create_directories(served);
        ASSERT_TRUE(WriteDeviceFiles(served));
        nettest::CProcess server = device.Spawn(
            {"in.tftpd", "-4", "-L", "-u", "root", "-s", "-a", std::string(kDeviceIp) + ":69", served});
        ASSERT_TRUE(server.Running());
        ASSERT_TRUE(WaitForServer()) << "tftpd-hpa does not answer";

        auto& dlg = Open();
        Ravik2::TftpReadPolicy policy = Ravik2::TftpReadPolicy::Viewer();
        policy.blockWaitMs = 400;
        dlg.SetReadPolicy(policy);
        Ip()->setText(kDeviceIp);

        dlg.OnMakeDefinitionsReport();
        EXPECT_EQ(shell.messages, std::vector<std::string>{});
        ASSERT_EQ(shell.opened, std::vector<std::string>{Report("Zorede.xml")});
        EXPECT_EQ(WithoutDate(Slurp(Report("Zorede.xml"))), WithoutDate(Golden("Zorede.xml")));
        EXPECT_EQ(Zorede::ReadProfileString(Ini(), Zorede::CReportViewerDlg::kProfileSection, "IP"),
                  kDeviceIp);

        // The history report reads from the device too, but leaves the stored address alone.
        ASSERT_TRUE(
            Zorede::WriteProfileString(Ini(), Zorede::CReportViewerDlg::kProfileSection, "IP", "10.0.0.1"));
        dlg.OnMakeHistoryReport();
        EXPECT_EQ(shell.messages, std::vector<std::string>{});
        EXPECT_EQ(Zorede::ReadProfileString(Ini(), Zorede::CReportViewerDlg::kProfileSection, "IP"),
                  "10.0.0.1");
        ASSERT_EQ(shell.opened.size(), 2u);
        EXPECT_EQ(shell.opened[1], Report("History.xml"));
        EXPECT_EQ(WithoutDate(Slurp(Report("History.xml"))), WithoutDate(Golden("History.xml")));
        for (const char* name : {"Zorede.xml", "History.xml"}) {
            const std::string check = "xmllint --noout '" + Report(name) + "'";
            EXPECT_EQ(std::system(check.c_str()), 0) << name;
        }

        // An erased master (its image all zeros) whose history transfer ended early: the events
        // that arrived are listed, and the operator is told both.
        const std::string history = Slurp(served + "/lpHistory.bin");
        std::ofstream(served + "/lpHistory.bin", std::ios::binary | std::ios::trunc)
            << history.substr(0, 4 + 16 * 3);
        std::ofstream(served + "/AA52", std::ios::binary | std::ios::trunc) << std::string(130536, '\0');
        shell.messages.clear();
        dlg.OnMakeHistoryReport();
        const std::string report = Slurp(Report("History.xml"));
        const auto rows = std::count(report.begin(), report.end(), '\n') - 4;  // less the header and end
        ASSERT_EQ(shell.messages.size(), 1u);
        EXPECT_EQ(shell.messages[0].rfind("The device's image could not be read", 0), 0u)
            << shell.messages[0];
        EXPECT_NE(
            shell.messages[0].find("\nThe history file holds 52 bytes, less than a whole history (131072 "
                                   "bytes): the transfer ended early. The report lists the " +
                                   std::to_string(rows) + " records that were read."),
            std::string::npos)
            << shell.messages[0];
        EXPECT_GT(rows, 0);
        EXPECT_EQ(shell.opened.size(), 3u);

        // Nobody answers: the client's error, no report, and the stored address stays.
        Ip()->setText(kSilentIp);
        policy.blockWaitMs = 200;
        dlg.SetReadPolicy(policy);
        for (auto command : {&Zorede::CReportViewerDlg::OnMakeDefinitionsReport,
                             &Zorede::CReportViewerDlg::OnMakeHistoryReport}) {
            shell.messages.clear();
            (dlg.*command)();
            EXPECT_EQ(shell.messages, std::vector<std::string>{"Error connecting to device"});
        }
        EXPECT_EQ(shell.opened.size(), 3u);
        EXPECT_EQ(Zorede::ReadProfileString(Ini(), Zorede::CReportViewerDlg::kProfileSection, "IP"),
                  "10.0.0.1");
        dialog.reset();
    });
}

}  // namespace
