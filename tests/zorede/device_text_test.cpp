// What a device sends reaches the operator as text: a refusal's markup is shown as it stands
// (no bold, no image, no link to open), a long refusal wraps inside its box, and a refusal or a
// silence is logged. Against a device in a namespace of its own; the window shows the
// desktop's real boxes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <mutex>

#include "boxcatcher.h"
#include "core/debugout.h"
#include "net/netns.h"
#include "refusingdevice.h"
#include "viewer_fixture.h"

using zoredetest::ViewerTest;

namespace {

constexpr const char* kRefusingIp = "10.7.1.2";

// The trace lines written while it lives.
class CTraceLines {
public:
    CTraceLines() {
        m_previous = Ravik2::SetDebugOutputSink([this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines += line;
        });
    }
    ~CTraceLines() { Ravik2::SetDebugOutputSink(m_previous); }
    bool Holds(const std::string& text) {
        std::lock_guard lock(m_mutex);
        return m_lines.find(text) != std::string::npos;
    }

private:
    Ravik2::DebugSink m_previous;
    std::mutex m_mutex;
    std::string m_lines;
};

TEST_F(ViewerTest, DeviceTextIsShownAsItStandsAndLogged) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        nettest::CNetns& ns = net.AddNamespace();
        ASSERT_TRUE(net.AddVeth({net.Home(), "zveth1", "10.7.1.1/24", ""},
                                {ns, "eth0", std::string(kRefusingIp) + "/24", ""}));
        zoredetest::CRefusingDevice device(ns, kRefusingIp);
        ASSERT_TRUE(device.Bound());
        const std::string markup =
            "<b>Denied</b> <font color='red'>now</font><img src='x.png'> <a "
            "href=\"http://203.0.113.9/\">help</a>";
        const std::string longText(600, 'X');
        device.Refuse(markup);    // the definitions report's read
        device.Refuse(longText);  // the history report's first read; then the device is silent

        CTraceLines traces;
        dialog = std::make_unique<Zorede::CReportViewerDlg>(nullptr);  // the desktop's boxes
        Ravik2::TftpReadPolicy policy = Ravik2::TftpReadPolicy::Viewer();
        policy.blockWaitMs = 200;
        dialog->SetReadPolicy(policy);
        Ip()->setText(kRefusingIp);
        zoredetest::CBoxCatcher boxes;
        dialog->OnMakeDefinitionsReport();
        dialog->OnMakeHistoryReport();
        dialog->OnMakeDefinitionsReport();

        ASSERT_EQ(boxes.seen.size(), 3u);
        const QString expected[] = {QString::fromStdString("#0:" + markup),
                                    QString::fromStdString("#0:" + longText), "Error connecting to device"};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const zoredetest::SeenBox& box = boxes.seen[i];
            EXPECT_EQ(box.text, expected[i]);
            EXPECT_EQ(box.format, Qt::PlainText);
            EXPECT_EQ(box.labelFormat, Qt::PlainText);
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            EXPECT_TRUE(box.fitsTheScreen);
            EXPECT_TRUE(box.textFits);
        }
        const std::string read = "CReportViewerDlg::ReadFromDevice - image.bin from 10.7.1.2 ";
        EXPECT_TRUE(traces.Holds(read + "refused by the device: #0:" + markup));
        EXPECT_TRUE(traces.Holds(read + "refused by the device: #0:XXXXXXXXXX"));
        EXPECT_TRUE(traces.Holds(read + "failed: Error connecting to device"));
        EXPECT_FALSE(std::filesystem::exists(Report("Zorede.xml")));
        dialog.reset();
    });
}

}  // namespace
