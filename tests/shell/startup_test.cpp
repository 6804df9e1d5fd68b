// The program's start and end through the application object: the store path from the
// arguments, one instance at a time, a store file that cannot be read or written, and the end
// at SIGTERM and SIGHUP.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QCryptographicHash>
#include <QTimer>
#include <csignal>

#include "net/netns.h"
#include "shell_fixture.h"

namespace shelltest {

// The child's side of Startup.UnreadableStore (test_main.cpp runs it instead of the tests):
// the program started by an unprivileged user on a store file it may not read. Writes the
// message boxes and whether the manager made the System record into "result.txt".
int RunUnreadableStoreChild(const char* folder) {
    if (chdir(folder) != 0) return 3;
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    testsupport::CScriptedPrompter prompter;
    RavikNG::CReaderManager manager;
    CCorvelApp app(g_Cache, manager, prompter, "");
    const int code = app.Run();
    std::string result =
        "exit " + std::to_string(code) + "\nsystem " + std::to_string(g_Cache.Exists(1)) + "\n";
    for (const std::string& text : Boxes(prompter)) result += text + "\n";
    WriteBytes("result.txt", result);
    return 0;
}

namespace {

QByteArray Sha256(const std::string& path) {
    return QCryptographicHash::hash(QByteArray::fromStdString(ReadBytes(path)), QCryptographicHash::Sha256);
}

// A process that holds the instance lock until it is destroyed.
class CLockHolder {
public:
    explicit CLockHolder(const std::string& lockFile) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(release[1]);
            const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
            const char byte = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
            char end;
            n = read(release[0], &end, 1);  // until the parent closes its end
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char byte = 0;
        m_locked = read(ready[0], &byte, 1) == 1 && byte == 1;
        close(ready[0]);
    }
    ~CLockHolder() {
        if (m_release >= 0) close(m_release);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    bool Locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

class Startup : public ShellTest {
protected:
    // Runs the program on the store path; during its loop, once the sheet shows, calls during.
    int RunProgram(const std::string& storePath, std::function<void()> during = {}) {
        app = std::make_unique<CCorvelApp>(g_Cache, manager, prompter, storePath);
        app->onSheetCreated = [this](CLCPropertySheet& s) {
            AddTestPage(s, kBadgesPageIndex, "badges");
            AddTestPage(s, kRulesPageIndex, "rules");
        };
        if (during)
            QTimer::singleShot(0, [this, during] {
                EXPECT_TRUE(WaitUntil([&] { return app->GetSheet()->IsDeviceManagerStarted(); }));
                during();
            });
        return app->Run();
    }
    std::string Log() { return ReadBytes(scratch / "LPLogs/LP.log"); }
};

TEST(StartupArguments, StorePath) {
    struct Case {
        std::vector<std::string> arguments;
        std::string path;
    };
    const Case cases[] = {
        {{"corvel"}, ""},
        {{"corvel", "C:\\data\\my", "store.txt"}, "C:\\data\\my store.txt"},
        {{"corvel", "a", "\"b\""}, "a\"b\""},
        {{"corvel", "x ", "\"y"}, "x \"y"},
        {{"corvel", "/srv/LPDB.txt"}, "/srv/LPDB.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(CCorvelApp::StorePathFromArguments(c.arguments), c.path) << c.path;
}

// A second start while another process holds the instance lock shows the one-instance message
// and ends without loading or saving: the store file keeps its bytes.
TEST_F(Startup, SecondInstance) {
    WriteBytes(scratch / "LPDB.txt", "[1]\nProgramId=System\nCurrentUser=Admin\n");
    const QByteArray before = Sha256(scratch / "LPDB.txt");
    CLockHolder holder(scratch / "GlobalMutex");
    ASSERT_TRUE(holder.Locked());
    EXPECT_EQ(RunProgram(""), 0);
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(prompter.Calls()[0].text, "One Instance of Vava Programmer is already running!");
    EXPECT_EQ(prompter.Calls()[0].caption, "Ravik Local Processing");
    EXPECT_EQ(prompter.Calls()[0].icon, Controls::BoxIcon::Error);
    EXPECT_FALSE(g_Cache.Exists(1));
    EXPECT_EQ(Sha256(scratch / "LPDB.txt"), before);
}

// A store file that exists but cannot be read ends the program with a message naming the path
// and the reason, before the device manager starts (it would make a System record) and
// without writing over the file.
TEST_F(Startup, UnreadableStore) {
    // A folder in the store file's place.
    std::filesystem::create_directory(scratch / "LPDB.txt");
    EXPECT_EQ(RunProgram(""), 0);
    ASSERT_EQ(Boxes(prompter).size(), 1u);
    EXPECT_EQ(
        Boxes(prompter)[0].rfind("The configuration store " + scratch / "LPDB.txt" + " cannot be read: ", 0),
        0u)
        << Boxes(prompter)[0];
    EXPECT_NE(Boxes(prompter)[0].find("Is a directory"), std::string::npos);
    EXPECT_FALSE(g_Cache.Exists(1));
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "LPDB.txt"));
    EXPECT_EQ(Log().find("Start communication threads"), std::string::npos);

    // A file the user may not read: the program started by an unprivileged user.
    ASSERT_EQ(geteuid(), 0u) << "needs root to start the program as another user";
    CScratch other;
    chmod(other.Path().c_str(), 0777);
    const std::string content = "[1]\nProgramId=System\n";
    WriteBytes(other / "LPDB.txt", content);
    chmod((other / "LPDB.txt").c_str(), 0600);
    const pid_t pid = fork();
    if (pid == 0) {
        ::setenv("CORVEL_SHELL_UNREADABLE_STORE", other.Path().c_str(), 1);
        if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0)
            execl("/proc/self/exe", "test_shell", static_cast<char*>(nullptr));
        _exit(127);
    }
    const int status = nettest::WaitFor(pid, 60000);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string result = ReadBytes(other / "result.txt");
    EXPECT_EQ(result.rfind(
                  "exit 0\nsystem 0\nThe configuration store " + other / "LPDB.txt" + " cannot be read: ", 0),
              0u)
        << result;
    EXPECT_NE(result.find("Permission denied"), std::string::npos) << result;
    EXPECT_EQ(ReadBytes(other / "LPDB.txt"), content);
}

// The store's folder is gone when the program ends: both saves fail, one message names the
// path, the log has both, the exit code says so.
TEST_F(Startup, FailedSave) {
    std::filesystem::create_directory(scratch / "data");
    const std::string store = scratch / "data/LPDB.txt";
    const int code = RunProgram(store, [&] {
        std::filesystem::remove_all(scratch / "data");
        std::raise(SIGTERM);
    });
    EXPECT_EQ(code, 1);
    ASSERT_EQ(Boxes(prompter).size(), 1u);
    EXPECT_EQ(Boxes(prompter)[0].rfind("Fail to save the configuration store " + store + ": ", 0), 0u)
        << Boxes(prompter)[0];
    const std::string log = Log();
    const size_t first = log.find("CCorvelApp::SaveDatabase -- fail to save");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("CCorvelApp::SaveDatabase -- fail to save", first + 1), std::string::npos);
}

// SIGTERM and SIGHUP end the program as its close button would, without asking the pages:
// the store (here "LPDB.txt" in the current directory) is saved, the device threads stopped.
TEST_F(Startup, TerminateSignalsSave) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        testsupport::EmptyGlobalStore();
        journal.clear();
        std::filesystem::remove(scratch / "LPDB.txt");
        const int code = RunProgram("", [signal] {
            g_Cache.SetString(1, "CurrentUser", "signalled");
            std::raise(signal);
        });
        EXPECT_EQ(code, 0);
        EXPECT_NE(ReadBytes(scratch / "LPDB.txt").find("CurrentUser=signalled"), std::string::npos);
        EXPECT_TRUE(journal.empty()) << journal.front();
        EXPECT_NE(Log().find("Stopping TX thread"), std::string::npos);
        EXPECT_TRUE(prompter.Calls().empty());
    }
}

}  // namespace
}  // namespace shelltest
