// The program's start and end through the application object: the store path from the
// arguments, one instance at a time, a store file that cannot be read or written, and the end
// at SIGTERM and SIGHUP.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>

#include "controls/prompter.h"
#include "net/netns.h"
#include "shell/terminatesignals.h"
#include "shell_fixture.h"

namespace shelltest {

// The child's side of the tests that start the program as an unprivileged user (test_main.cpp
// runs it instead of the tests): the program on "LPDB.txt" in the folder, its runtime folder
// $CORVEL_SHELL_CHILD_RUNTIME (unset: none given; set up as main.cpp does, before the
// QApplication), ended by SIGTERM once its sheet runs.
// Writes the exit code, whether the manager made the System record, the message boxes and the
// lock folder into "result.txt" of the folder given by $CORVEL_SHELL_CHILD_RESULT (else the
// store's folder).
void PrepareUserChild() {
    if (const char* runtime = std::getenv("CORVEL_SHELL_CHILD_RUNTIME"))
        ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    CCorvelApp::PrepareRuntimeDirectory();
}

int RunUserChild(const char* folder) {
    if (chdir(folder) != 0) return 3;
    testsupport::CScriptedPrompter prompter;
    CCache store;
    RavikNG::CReaderManager manager{store};
    manager.SetTiming(ShortTiming());
    CCorvelApp app(store, manager, prompter, "");
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, [&] {
        if (app.GetSheet() && app.GetSheet()->IsDeviceManagerStarted() && app.GetSheet()->isVisible())
            std::raise(SIGTERM);
    });
    end.start(50);
    const int code = app.Run();
    std::string result =
        "exit " + std::to_string(code) + "\nsystem " + std::to_string(store.Exists(1)) + "\n";
    for (const std::string& text : Boxes(prompter)) result += text + "\n";
    result += "lock " + CCorvelApp::LockDirectory() + "\n";
    const char* results = std::getenv("CORVEL_SHELL_CHILD_RESULT");
    WriteBytes(std::string(results ? results : folder) + "/result.txt", result);
    return 0;
}

std::string RunChildProgram(const std::string& folder, const char* runtime, const std::string& results,
                            bool asNobody) {
    const pid_t pid = fork();
    if (pid == 0) {
        ::setenv("CORVEL_SHELL_CHILD", folder.c_str(), 1);
        if (runtime)
            ::setenv("CORVEL_SHELL_CHILD_RUNTIME", runtime, 1);
        else
            ::unsetenv("CORVEL_SHELL_CHILD_RUNTIME");
        if (!results.empty()) ::setenv("CORVEL_SHELL_CHILD_RESULT", results.c_str(), 1);
        if (!asNobody || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0))
            execl("/proc/self/exe", "test_shell", static_cast<char*>(nullptr));
        _exit(127);
    }
    const int status = nettest::WaitFor(pid, 60000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return ReadBytes((results.empty() ? folder : results) + "/result.txt");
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
        app = std::make_unique<CCorvelApp>(store, manager, prompter, storePath);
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
// and ends without loading or saving, with the exit code of a refusal: the store file keeps its
// bytes.
TEST_F(Startup, SecondInstance) {
    WriteBytes(scratch / "LPDB.txt", "[1]\nProgramId=System\nCurrentUser=Admin\n");
    const QByteArray before = Sha256(scratch / "LPDB.txt");
    CLockHolder holder(scratch / "GlobalMutex");
    ASSERT_TRUE(holder.Locked());
    EXPECT_EQ(RunProgram(""), CCorvelApp::kExitSecondInstance);
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(prompter.Calls()[0].text, "One Instance of Vava Programmer is already running!");
    EXPECT_EQ(prompter.Calls()[0].caption, "Ravik Local Processing");
    EXPECT_EQ(prompter.Calls()[0].icon, Controls::BoxIcon::Error);
    EXPECT_FALSE(store.Exists(1));
    EXPECT_EQ(Sha256(scratch / "LPDB.txt"), before);
}

// A store file that exists but cannot be read ends the program with a message naming the path
// and the reason, before the device manager starts (it would make a System record) and
// without writing over the file.
TEST_F(Startup, UnreadableStore) {
    // A folder in the store file's place.
    std::filesystem::create_directory(scratch / "LPDB.txt");
    EXPECT_EQ(RunProgram(""), CCorvelApp::kExitStoreRefused);
    ASSERT_EQ(Boxes(prompter).size(), 1u);
    EXPECT_EQ(
        Boxes(prompter)[0].rfind("The configuration store " + scratch / "LPDB.txt" + " cannot be read: ", 0),
        0u)
        << Boxes(prompter)[0];
    EXPECT_NE(Boxes(prompter)[0].find("Is a directory"), std::string::npos);
    EXPECT_FALSE(store.Exists(1));
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "LPDB.txt"));
    EXPECT_EQ(Log().find("Start communication threads"), std::string::npos);

    // A file the user may not read: the program started by an unprivileged user.
    ASSERT_EQ(geteuid(), 0u) << "needs root to start the program as another user";
    CScratch other;
    const std::string content = "[1]\nProgramId=System\n";
    WriteBytes(other / "LPDB.txt", content);
    chmod((other / "LPDB.txt").c_str(), 0600);
    // The folder is nobody's own (and their runtime folder); the file in it is root's.
    chmod(other.Path().c_str(), 0700);
    ASSERT_EQ(chown(other.Path().c_str(), 65534, 65534), 0);
    const std::string result = RunChildProgram(other.Path(), other.Path().c_str(), "", true);
    EXPECT_EQ(result.rfind(
                  "exit 4\nsystem 0\nThe configuration store " + other / "LPDB.txt" + " cannot be read: ", 0),
              0u)
        << result;
    EXPECT_NE(result.find("Permission denied"), std::string::npos) << result;
    EXPECT_EQ(ReadBytes(other / "LPDB.txt"), content);
}

// The store's folder is gone when a signal ends the program: both saves fail, the log has
// both, the exit code says so, and no box waits for an answer.
TEST_F(Startup, FailedSave) {
    std::filesystem::create_directory(scratch / "data");
    const std::string store = scratch / "data/LPDB.txt";
    const int code = RunProgram(store, [&] {
        app->GetSaver()->Stop();  // the close's saves alone
        std::filesystem::remove_all(scratch / "data");
        std::raise(SIGTERM);
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(Boxes(prompter), std::vector<std::string>{});
    const std::string log = Log();
    const size_t first = log.find("CCorvelApp::SaveDatabase -- fail to save");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("CCorvelApp::SaveDatabase -- fail to save", first + 1), std::string::npos);
}

// SIGTERM, SIGHUP, SIGINT (Ctrl+C) and SIGQUIT end the program as its close button would, without asking the
// pages: the store (here "LPDB.txt" in the current directory) is saved, the device threads stopped.
TEST_F(Startup, TerminateSignalsSave) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal);
        testsupport::EmptyStore(store);
        journal.clear();
        std::filesystem::remove(scratch / "LPDB.txt");
        const int code = RunProgram("", [this, signal] {
            store.SetString(1, "CurrentUser", "signalled");
            std::raise(signal);
        });
        EXPECT_EQ(code, 0);
        EXPECT_NE(ReadBytes(scratch / "LPDB.txt").find("CurrentUser=signalled"), std::string::npos);
        EXPECT_TRUE(journal.empty()) << journal.front();
        EXPECT_NE(Log().find("Stopping TX thread"), std::string::npos);
        EXPECT_TRUE(prompter.Calls().empty());
    }
}

// A termination signal while a message box waits: the store is on disk before the box closes
// (a session manager's later kill loses nothing), then the box closes by itself and the
// program ends.
TEST_F(Startup, SignalWithABoxOpen) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        testsupport::EmptyStore(store);
        std::filesystem::remove(scratch / "LPDB.txt");
        std::string whenClosed;
        bool stillOpen = false;
        Controls::CDesktopPrompter desktop;
        QObject watch;  // its end stops the guard below, which reads this iteration's locals
        const int code = RunProgram("", [&, signal] {
            store.SetString(1, "CurrentUser", "boxed");
            QTimer::singleShot(0, [signal] { std::raise(signal); });
            // Should the box not close, the test ends it (and fails) rather than wait forever.
            QTimer::singleShot(20000, &watch, [&] { stillOpen = CloseModalDialogs(nullptr) > 0; });
            desktop.MessageBox("Delete the badge?", "", Controls::BoxButtons::YesNo,
                               Controls::BoxIcon::Question);
            whenClosed = ReadBytes(scratch / "LPDB.txt");
        });
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(stillOpen);
        EXPECT_NE(whenClosed.find("CurrentUser=boxed"), std::string::npos);
        EXPECT_NE(ReadBytes(scratch / "LPDB.txt").find("CurrentUser=boxed"), std::string::npos);
    }
}

// A file named on the command line that is not empty but holds no record is not a store: the
// load fails with its message, nothing runs, and the file keeps every byte. An empty file is a
// new store.
TEST_F(Startup, OddFilesAreNotStores) {
    QByteArray png;
    {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"notes.txt", "Call the installer on Monday.\nBring the ladder.\n"},
        {"picture.png", png.toStdString()},
        {"zeros.bin", std::string(300, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::EmptyStore(store);
        prompter.Clear();
        const std::string path = scratch / c.name;
        WriteBytes(path, c.bytes);
        EXPECT_EQ(RunProgram(path), CCorvelApp::kExitStoreRefused);
        ASSERT_EQ(Boxes(prompter).size(), 1u);
        EXPECT_EQ(Boxes(prompter)[0], "The configuration store " + path +
                                          " cannot be read: the file holds no configuration store records\n"
                                          "The program ends so that the file is not overwritten.");
        EXPECT_FALSE(store.Exists(1));
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
    testsupport::EmptyStore(store);
    prompter.Clear();
    WriteBytes(scratch / "empty.txt", "");
    EXPECT_EQ(RunProgram(scratch / "empty.txt", [] { std::raise(SIGTERM); }), 0);
    EXPECT_TRUE(Boxes(prompter).empty());
    EXPECT_NE(ReadBytes(scratch / "empty.txt").find("ProgramId=System"), std::string::npos);
}

// Every save the user causes that fails says so, one message per save; the end a signal
// brings only logs its failed saves.
TEST_F(Startup, EveryFailedSaveIsTold) {
    std::filesystem::create_directory(scratch / "data");
    const std::string store = scratch / "data/LPDB.txt";
    const int code = RunProgram(store, [&] {
        app->GetSaver()->Stop();  // the saves the user causes alone
        std::filesystem::remove_all(scratch / "data");
        EXPECT_FALSE(app->GetSheet()->SaveDatabase());
        app->GetSheet()->OnApplyNow();
        std::raise(SIGTERM);
    });
    EXPECT_EQ(code, 1);
    const std::vector<std::string> boxes = Boxes(prompter);
    ASSERT_EQ(boxes.size(), 2u);
    for (const std::string& box : boxes)
        EXPECT_EQ(box.rfind("Fail to save the configuration store " + store + ": ", 0), 0u) << box;
}

// A path Windows-1252 cannot hold shows in the box as the file system names it.
TEST_F(Startup, PathsOutsideWindows1252) {
    const std::string folder = scratch / "\xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5";  // "Данные"
    std::filesystem::create_directories(folder + "/LPDB.txt");  // a folder: cannot be read
    Controls::CDesktopPrompter desktop;
    QString shown;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        CloseModalDialogs(nullptr);
    });
    CCorvelApp program(store, manager, desktop, folder + "/LPDB.txt");
    program.Run();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("/Данные/LPDB.txt cannot be read"))) << shown.toStdString();
}

// Without $XDG_RUNTIME_DIR the program takes "runtime-<user>" in the temporary folder, its own
// and closed to others, for the instance lock and for Qt, which then warns of nothing.
TEST_F(Startup, RuntimeFolderWithoutWarning) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string oldTmp = tmp ? tmp : "";
    ::setenv("TMPDIR", scratch.Path().c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string expected = scratch / ("runtime-" + std::string(getpwuid(geteuid())->pw_name));
    EXPECT_EQ(CCorvelApp::LockDirectory(), expected);
    EXPECT_TRUE(CCorvelApp::PrepareRuntimeDirectory());
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), expected);
    struct stat info {};
    ASSERT_EQ(stat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString(), expected);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    if (tmp)
        ::setenv("TMPDIR", oldTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// Each user has a lock of their own: another user's lock file does not stop the program. A
// lock file that cannot be opened is told with its path and the reason, and the program ends
// with a code that says it failed.
TEST_F(Startup, InstanceLockPerUser) {
    ASSERT_EQ(geteuid(), 0u) << "needs root to start the program as another user";
    CScratch other;
    chmod(other.Path().c_str(), 01777);
    const std::string home = other / "home";
    std::filesystem::create_directory(home);
    chmod(home.c_str(), 0777);
    // As the lock of root's running program: in the runtime folder root's program would take.
    const std::string rootRuntime = other / "runtime-root";
    std::filesystem::create_directory(rootRuntime);
    CLockHolder holder(rootRuntime + "/GlobalMutex");
    ASSERT_TRUE(holder.Locked());
    ::setenv("TMPDIR", other.Path().c_str(), 1);
    std::string result = RunChildProgram(home, nullptr, "", true);
    ::unsetenv("TMPDIR");
    EXPECT_EQ(result, "exit 0\nsystem 1\nlock " + other / "runtime-nobody" + "\n");

    // Root's lock file in a runtime folder of nobody's own: it cannot be opened.
    const std::string nobodyRuntime = other / "given";
    std::filesystem::create_directory(nobodyRuntime);
    ::chmod(nobodyRuntime.c_str(), 0700);
    ASSERT_EQ(::chown(nobodyRuntime.c_str(), 65534, 65534), 0);
    WriteBytes(nobodyRuntime + "/GlobalMutex", "");
    ::chmod((nobodyRuntime + "/GlobalMutex").c_str(), 0600);
    result = RunChildProgram(home, nobodyRuntime.c_str(), "", true);
    EXPECT_EQ(result, "exit 2\nsystem 0\nThe instance lock " + nobodyRuntime +
                          "/GlobalMutex cannot be used: Permission denied\nVava Programmer ends.\nlock " +
                          nobodyRuntime + "\n");
}

// A store folder the user may not write is told at load, naming the folder; the session goes
// on (the end a signal brings logs its failed save without a box).
TEST_F(Startup, StoreFolderNotWritable) {
    ASSERT_EQ(geteuid(), 0u) << "needs root to start the program as another user";
    CScratch other;
    chmod(other.Path().c_str(), 0755);
    WriteBytes(other / "LPDB.txt", "[1]\r\nProgramId=System\r\n\r\n");
    chmod((other / "LPDB.txt").c_str(), 0644);
    CScratch results;
    chmod(results.Path().c_str(), 0700);
    ASSERT_EQ(chown(results.Path().c_str(), 65534, 65534), 0);
    const std::string result = RunChildProgram(other.Path(), results.Path().c_str(), results.Path(), true);
    EXPECT_EQ(result.rfind("exit 1\nsystem 1\nThe folder " + other.Path() +
                               " cannot be written: Permission denied\nYou can work on, but your changes "
                               "cannot be saved there.\n",
                           0),
              0u)
        << result;
}

}  // namespace
}  // namespace shelltest
