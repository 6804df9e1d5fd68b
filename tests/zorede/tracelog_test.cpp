// The viewer's trace log: kept in the user's state folder, never beside its reports.
#include "report/zorede/tracelog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/log.h"
#include "scoped_env.h"

using zoredetest::ScopedEnv;

namespace {

TEST(TraceLog, FolderFollowsXdgStateHomeThenHome) {
    struct Case {
        const char* state;
        const char* folder;
    } cases[] = {
        {"/tmp/st", "/tmp/st/Zorede"},
        {"", "/home/op/.local/state/Zorede"},
        {nullptr, "/home/op/.local/state/Zorede"},
        {"st", "/home/op/.local/state/Zorede"},  // a relative path is no state folder
    };
    ScopedEnv env;
    env.Set("HOME", "/home/op");
    for (const Case& c : cases) {
        env.Set("XDG_STATE_HOME", c.state);
        EXPECT_EQ(Zorede::TraceFolder(), c.folder) << (c.state ? c.state : "(unset)");
    }
}

// Sends the log back to where the test program keeps it, and the current directory back.
class ScopedViewerLog {
public:
    ScopedViewerLog()
        : m_previousLog(AppLog().GetFileNamePattern()), m_cwd(std::filesystem::current_path()) {}
    ~ScopedViewerLog() {
        AppLog().SetProgramName("", "");
        AppLog().Open(m_previousLog, 10);
        std::error_code ignored;
        std::filesystem::current_path(m_cwd, ignored);
    }

private:
    std::string m_previousLog;
    std::filesystem::path m_cwd;
};

// Started in its report folder (the current directory), the viewer traces into its state
// folder, in a log headed with its own name; the report folder stays empty.
TEST(TraceLog, TracesGoToTheStateFolderNeverTheReportFolder) {
    QTemporaryDir state, reports;
    ASSERT_TRUE(state.isValid() && reports.isValid());
    ScopedEnv env;
    env.Set("XDG_STATE_HOME", state.path().toStdString().c_str());
    {
        ScopedViewerLog restore;
        std::filesystem::current_path(reports.path().toStdString());
        ASSERT_TRUE(Zorede::OpenTraceLog());
        Ravik2::Trace("viewer trace %d", 1);
    }
    EXPECT_TRUE(std::filesystem::is_empty(reports.path().toStdString()));
    std::ifstream in(state.path().toStdString() + "/Zorede/Zorede.log", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(text.starts_with("Zorede application\nStarted at ")) << text;
    EXPECT_NE(text.find("\n\nZorede  version "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("] viewer trace 1\n")) << text;
}

}  // namespace
