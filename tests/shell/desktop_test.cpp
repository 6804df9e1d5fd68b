// The real program on a virtual X display (Xvfb) in the test's network namespace, used as a
// person uses it: keys typed with xdotool into its window, signals sent as a terminal or a
// session manager sends them, and odd files named on its command line.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <thread>

#include "net/netns.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

const std::string kCorvel = std::string(CORVEL_BINARY_DIR) + "/shell/corvel";

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with the arguments; its standard output and error go to the file (none: kept).
pid_t Spawn(const std::vector<std::string>& command, const std::string& output = "",
            const std::vector<std::string>& environment = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& entry : environment) putenv(strdup(entry.c_str()));
        if (!output.empty()) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Xvfb on a display number of its own for the object's life. Xvfb's own choice (-displayfd
// alone) is not safe here: a server in another network namespace does not see ours (its
// abstract socket is per namespace) and takes the same number. So the number is reserved first
// with a file of ours, created exclusively, beside the X servers' own lock files.
class CVirtualDisplay {
public:
    CVirtualDisplay() {
        for (int number = 50; number < 1000 && m_pid <= 0; ++number) {
            const std::string xLock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string reservation = "/tmp/.corvel-test-display-" + std::to_string(number);
            if (access(xLock.c_str(), F_OK) == 0) continue;
            const int fd = open(reservation.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) continue;
            close(fd);
            m_reservation = reservation;
            if (Start(number)) return;
            unlink(m_reservation.c_str());
            m_reservation.clear();
        }
    }
    ~CVirtualDisplay() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_pipe >= 0) close(m_pipe);
        if (!m_display.empty()) unlink(("/tmp/.corvel-test-xvfb-" + m_display.substr(1) + ".log").c_str());
        if (!m_reservation.empty()) unlink(m_reservation.c_str());
    }
    const std::string& Name() const { return m_display; }
    // Whether the server still runs, and what it wrote.
    std::string State() const {
        const bool running = m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0;
        return std::string(running ? "running" : "ended") + "; " +
               ReadBytes("/tmp/.corvel-test-xvfb-" + m_display.substr(1) + ".log");
    }

private:
    // Xvfb on the number; true once it reports that it serves (it writes the number).
    bool Start(int number) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return false;
        const std::string display = ":" + std::to_string(number);
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            const int log = open(("/tmp/.corvel-test-xvfb-" + std::to_string(number) + ".log").c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, 2);
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        // The number comes with a line end, perhaps in two writes; the pipe stays open while the
        // server runs (a write to a closed pipe would end it).
        std::string text;
        char byte = 0;
        while (text.find('\n') == std::string::npos && read(pipeFds[0], &byte, 1) == 1) text += byte;
        if (text.find('\n') == std::string::npos) {
            close(pipeFds[0]);
            waitpid(pid, nullptr, 0);
            return false;
        }
        m_pipe = pipeFds[0];
        m_pid = pid;
        m_display = display;
        return true;
    }

    pid_t m_pid = -1;
    int m_pipe = -1;
    std::string m_display;
    std::string m_reservation;
};

class Desktop : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!Installed("Xvfb") || !Installed("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool come with scripts/deps";
        ASSERT_TRUE(g_ownNetwork) << "the program opens its ports: run as root (network namespace)";
        ASSERT_FALSE(display.Name().empty());
    }
    void TearDown() override {
        if (m_corvel > 0) {
            kill(m_corvel, SIGKILL);
            waitpid(m_corvel, nullptr, 0);
        }
    }
    // The program in the scratch folder, on the display, without a runtime folder of its own.
    void StartCorvel(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command{kCorvel};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::filesystem::remove(scratch / "LPLogs/LP.log");
        ::unsetenv("XDG_RUNTIME_DIR");
        m_corvel = Spawn(command, scratch / "corvel.out",
                         {"DISPLAY=" + display.Name(), "QT_QPA_PLATFORM=xcb", "TMPDIR=" + scratch.Path(),
                          "LSAN_OPTIONS=suppressions=" CORVEL_SOURCE_DIR "/tests/shell/desktop.lsan"});
        ::setenv("XDG_RUNTIME_DIR", scratch.Path().c_str(), 1);
    }
    // Runs xdotool on the display: its exit status (-1 when it did not end within a minute) and
    // its output.
    std::pair<int, std::string> RunXdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const pid_t pid = Spawn(command, scratch / "xdotool.out", {"DISPLAY=" + display.Name()});
        const int status = nettest::WaitFor(pid, 60000);
        if (status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return {status, ReadBytes(scratch / "xdotool.out")};
    }
    // Runs xdotool, which must succeed; its output.
    std::string Xdotool(const std::vector<std::string>& arguments) {
        const auto [status, output] = RunXdotool(arguments);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << arguments[0] << " on " << display.Name() << ": " << output << "Xvfb " << display.State();
        return output;
    }
    // Waits up to a minute until the program shows the number of windows. A key that opens or
    // closes a window is handled when the program gets to it; keys sent before then would reach
    // the window that was there before.
    ::testing::AssertionResult WaitForWindows(size_t count) {
        size_t shown = 0;
        const auto counted = [&] {
            const auto [status, output] = RunXdotool({"search", "--onlyvisible", "--class", "^corvel$"});
            shown = status == 0 ? static_cast<size_t>(std::count(output.begin(), output.end(), '\n')) : 0;
            return shown == count;
        };
        if (WaitUntil(counted, 60000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << shown << " windows shown, not " << count << "; Xvfb " << display.State();
    }
    // Gives the keyboard to the program's window named so, as a click on it would.
    void FocusWindow(const std::string& name) {
        const std::string id = Xdotool({"search", "--sync", "--onlyvisible", "--name", name});
        ASSERT_FALSE(id.empty());
        Xdotool({"windowfocus", "--sync", id.substr(0, id.find('\n'))});
    }
    void Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> command{"key", "--delay", "120"};
        command.insert(command.end(), keys.begin(), keys.end());
        Xdotool(command);
    }
    void Type(const std::string& text) { Xdotool({"type", "--delay", "120", text}); }
    // Whether the log has the line within a minute (else its own and the program's output are
    // shown).
    ::testing::AssertionResult WaitForLog(const std::string& line) {
        if (WaitUntil([&] { return ReadBytes(scratch / "LPLogs/LP.log").find(line) != std::string::npos; },
                      60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "log:\n"
                                             << ReadBytes(scratch / "LPLogs/LP.log") << "output:\n"
                                             << ReadBytes(scratch / "corvel.out");
    }
    bool Running() { return waitpid(m_corvel, nullptr, WNOHANG) == 0; }
    // The program's exit code after the signal; -1 when it did not end.
    int EndWith(int signal) {
        kill(m_corvel, signal);
        const int status = nettest::WaitFor(m_corvel, 30000);
        if (status == -1) return -1;
        m_corvel = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    CVirtualDisplay display;
    pid_t m_corvel = -1;
};

constexpr char kLoginOpen[] = "device communication started; the login is open";

// Started, a stray Space (it opens the user list, Escape closes it), a user chosen, the
// password typed and Enter pressed: logged in. Space and Enter on the page that opens, and Tab
// round the window, leave the program running; Ctrl+C's SIGINT ends it with the session's
// changes saved.
TEST_F(Desktop, KeyboardLoginAndCtrlC) {
    StartCorvel();
    ASSERT_TRUE(WaitForLog(kLoginOpen));
    FocusWindow("Vava Programmer");
    Keys({"space"});
    ASSERT_TRUE(WaitForWindows(2));  // the login and its user list
    EXPECT_TRUE(Running());
    Keys({"Escape"});
    ASSERT_TRUE(WaitForWindows(1));
    Keys({"Down", "Tab"});
    Type("]`");
    Keys({"Return"});
    // Logged in (the program stores the user at once): the keys that follow reach the page.
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadBytes(scratch / "LPDB.txt").find("CurrentUser=Admin") != std::string::npos; },
        60000));
    Keys({"space", "Return", "space", "Escape", "Return"});
    for (int tab = 0; tab < 12; ++tab) Keys({"Tab"});
    EXPECT_TRUE(Running());
    EXPECT_EQ(EndWith(SIGINT), 0);
    EXPECT_NE(ReadBytes(scratch / "LPDB.txt").find("CurrentUser=Admin"), std::string::npos);
    EXPECT_EQ(ReadBytes(scratch / "corvel.out").find("XDG_RUNTIME_DIR"), std::string::npos)
        << ReadBytes(scratch / "corvel.out");
}

// SIGTERM while the "Wrong password" box waits: the store is written (with the time frame the
// start made in memory), the box closes and the program ends.
TEST_F(Desktop, SignalWhileABoxWaits) {
    WriteBytes(scratch / "LPDB.txt", "[1]\r\nProgramId=System\r\nRXPort=7777\r\nRXBPort=7012\r\n\r\n");
    StartCorvel();
    ASSERT_TRUE(WaitForLog(kLoginOpen));
    FocusWindow("Vava Programmer");
    Keys({"Down", "Tab"});
    Type("wrong");
    Keys({"Return"});
    FocusWindow("corvel");  // the box, under the program's name
    EXPECT_TRUE(Running());
    EXPECT_EQ(EndWith(SIGTERM), 0);
    EXPECT_NE(ReadBytes(scratch / "LPDB.txt").find("ProgramId=LPTimeZone"), std::string::npos);
}

// SIGTERM and SIGHUP when the store cannot be written (its file system full): the failed save
// is logged, no box waits for an answer, and the program ends telling that the store was not saved.
TEST_F(Desktop, SignalWithAStoreThatCannotBeWritten) {
    ASSERT_TRUE(g_ownMounts) << "needs root: a tmpfs in a mount namespace of the test's own";
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string data = scratch / ("data" + std::to_string(signal));
        const CSmallDisk tmpfs(data, 64);
        ASSERT_EQ(tmpfs.Error(), "");
        WriteBytes(data + "/LPDB.txt", "[1]\r\nProgramId=System\r\nRXPort=7777\r\nRXBPort=7012\r\n\r\n");
        // Full before the program starts: the groups it makes at the start can never be saved, so
        // the store is still to be written when the signal comes, however fast the start was.
        ASSERT_TRUE(tmpfs.Fill());
        StartCorvel({data + "/LPDB.txt"});
        ASSERT_TRUE(WaitForLog(kLoginOpen));
        EXPECT_EQ(EndWith(signal), 1) << ReadBytes(scratch / "LPLogs/LP.log");
        EXPECT_NE(ReadBytes(scratch / "LPLogs/LP.log").find("fail to save " + data + "/LPDB.txt"),
                  std::string::npos)
            << ReadBytes(scratch / "LPLogs/LP.log");
    }
}

// Killed (SIGKILL) after an edit the program stores at once (the login's current user): the
// edit is on disk without any end of the program, and the program starts again on the file.
TEST_F(Desktop, KilledAfterAnEdit) {
    StartCorvel();
    ASSERT_TRUE(WaitForLog(kLoginOpen));
    FocusWindow("Vava Programmer");
    Keys({"Down", "Tab"});
    Type("]`");
    Keys({"Return"});
    const auto stored = [&] {
        const std::string disk = ReadBytes(scratch / "LPDB.txt");
        return disk.find("CurrentUser=Admin") != std::string::npos &&
               disk.find("ProgramId=LPTimeZone") != std::string::npos;
    };
    EXPECT_TRUE(WaitUntil(stored, 60000)) << ReadBytes(scratch / "LPDB.txt");
    EXPECT_EQ(EndWith(SIGKILL), 128 + SIGKILL);
    EXPECT_TRUE(stored());
    StartCorvel();
    ASSERT_TRUE(WaitForLog(kLoginOpen));
    EXPECT_EQ(EndWith(SIGTERM), 0);
    EXPECT_TRUE(stored());
}

// Files that are not stores, named on the command line: the message, Enter closes it, the
// program ends and each file keeps every byte. An empty file becomes a store.
TEST_F(Desktop, OddFilesKeepTheirBytes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
    const std::pair<const char*, std::string> files[] = {{"notes.txt", "Monday: ladder, cable ties.\n"},
                                                         {"logo.png", png.toStdString()},
                                                         {"zeros", std::string(64, '\0')}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteBytes(scratch / name, bytes);
        StartCorvel({scratch / name});
        FocusWindow("corvel");
        Keys({"Return"});
        const int status = nettest::WaitFor(m_corvel, 30000);
        ASSERT_NE(status, -1);
        m_corvel = -1;
        EXPECT_EQ(ReadBytes(scratch / name), bytes);
        EXPECT_NE(ReadBytes(scratch / "LPLogs/LP.log").find("holds no configuration store records"),
                  std::string::npos);
    }
    WriteBytes(scratch / "new.txt", "");
    StartCorvel({scratch / "new.txt"});
    ASSERT_TRUE(WaitForLog(kLoginOpen));
    EXPECT_EQ(EndWith(SIGTERM), 0);
    EXPECT_NE(ReadBytes(scratch / "new.txt").find("ProgramId=System"), std::string::npos);
}

}  // namespace
}  // namespace shelltest
