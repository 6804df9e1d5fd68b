// The program's files against other programs and users: a hard link to the store in another
// folder, a runtime folder another user made, another program's edit of the store while the
// program runs, a store without its System record, and the log of a running program when a
// second start is refused.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <csignal>

#include "core/log.h"
#include "shell_fixture.h"
#include "support/site_text.h"

namespace shelltest {
namespace {

class FileSafety : public ShellTest {
protected:
    // Runs the program on the store path; once its sheet shows, calls during (which ends it).
    int RunProgram(const std::string& storePath, std::function<void()> during) {
        app = std::make_unique<CCorvelApp>(store, manager, prompter, storePath);
        QTimer::singleShot(0, [this, during] {
            EXPECT_TRUE(
                WaitUntil([&] { return app->GetSheet() && app->GetSheet()->IsDeviceManagerStarted(); }));
            during();
        });
        return app->Run();
    }
    // A folder of the scratch folder, open to everybody (a child may run as nobody).
    std::string Folder(const std::string& name, mode_t mode = 0777) {
        const std::string folder = scratch / name;
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), mode);
        return folder;
    }
};

// A second program on a hard link to the store in another folder is refused: one program per
// store file, whatever name reaches it.
TEST_F(FileSafety, AHardLinkToTheStoreReachesTheSameProgram) {
    const std::string data = Folder("data"), other = Folder("other", 0700);
    WriteBytes(data + "/LPDB.txt", testsupport::SiteText("\r\n"));
    const int code = RunProgram(data + "/LPDB.txt", [&] {
        // The link is made once the saver has stopped: a save replaces the file under the
        // store's name, and a link made before it would name the file the save left behind.
        app->GetSaver()->Stop();
        EXPECT_EQ(::link((data + "/LPDB.txt").c_str(), (other + "/LPDB.txt").c_str()), 0);
        const std::string before = ReadBytes(data + "/LPDB.txt");
        const std::string result = RunChildProgram(other, other.c_str(), "", false);
        EXPECT_NE(result.find("system 0\nOne Instance of Vava Programmer is already running!\n"),
                  std::string::npos)
            << result;
        EXPECT_EQ(ReadBytes(data + "/LPDB.txt"), before);
        std::raise(SIGTERM);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Boxes(prompter).empty());
}

// A runtime folder that is another user's, or one others may write in, is refused with its path and
// the reason: another user could hold or remove the instance lock there.
TEST_F(FileSafety, ARuntimeFolderNotTheUsersOwnAndClosedIsRefused) {
    ASSERT_EQ(geteuid(), 0u) << "needs root to start the program as another user";
    ::chmod(scratch.Path().c_str(), 0711);
    const std::string home = Folder("home");
    const std::string tmp = Folder("tmp", 01777);
    const std::string runtime = tmp + "/runtime-" + getpwuid(65534)->pw_name;
    struct Case {
        uid_t owner;
        std::string reason;
    } cases[] = {
        {0, "it belongs to another user"},
        {65534, "other users may write in it (mode 0777)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Made before the program by another user (root plays them), with a lock file in it.
        std::filesystem::remove_all(runtime);
        std::filesystem::create_directory(runtime);
        ::chmod(runtime.c_str(), 0777);
        WriteBytes(runtime + "/GlobalMutex", "");
        ::chmod((runtime + "/GlobalMutex").c_str(), 0666);
        ASSERT_EQ(::chown(runtime.c_str(), c.owner, c.owner), 0);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const std::string result = RunChildProgram(home, nullptr, "", true);
        ::unsetenv("TMPDIR");
        EXPECT_NE(result.find("system 0\nThe runtime folder " + runtime +
                              " cannot hold the lock of Vava Programmer: " + c.reason +
                              "\nVava Programmer ends.\n"),
                  std::string::npos)
            << result;
        EXPECT_FALSE(std::filesystem::exists(home + "/LPDB.txt"));
    }
}

// Another program's edit of the store while the program runs is kept beside the store and
// told; the store holds what the program shows.
TEST_F(FileSafety, AnotherProgramsEditIsKeptAndTold) {
    WriteBytes(scratch / "LPDB.txt", testsupport::SiteText("\r\n"));
    std::string edited;
    const int code = RunProgram("", [&] {
        app->GetSaver()->Stop();
        app->GetSaver()->Start();
        edited = ReadBytes(scratch / "LPDB.txt") + "[99]\r\nName=by a script\r\nProgramId=Group\r\n\r\n";
        WriteBytes(scratch / "LPDB.txt", edited);
        store.SetString(1, "CurrentUser", "shown");
        EXPECT_TRUE(WaitUntil([&] { return !Boxes(prompter).empty(); }, 20000));
        std::raise(SIGTERM);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Boxes(prompter),
              std::vector<std::string>{"The configuration store " + scratch / "LPDB.txt" +
                                       " was changed by another program since Vava Programmer "
                                       "last read or wrote it.\nThat version is kept as " +
                                       scratch / "LPDB.txt.other" +
                                       "; the store file now holds what Vava Programmer shows."});
    EXPECT_EQ(ReadBytes(scratch / "LPDB.txt.other"), edited);
    const std::string saved = ReadBytes(scratch / "LPDB.txt");
    EXPECT_NE(saved.find("CurrentUser=shown"), std::string::npos);
    EXPECT_EQ(saved.find("by a script"), std::string::npos);
}

// A store whose System record is lost (here behind a byte-order mark it would once have
// taken for its id) is read whole; one that has none is told at start and kept as it was.
TEST_F(FileSafety, AStoreWithoutItsSystemRecordIsTold) {
    const std::string marked = "\xEF\xBB\xBF" + testsupport::SiteText("\r\n");
    WriteBytes(scratch / "LPDB.txt", marked);
    EXPECT_EQ(RunProgram("", [] { std::raise(SIGTERM); }), 0);
    EXPECT_TRUE(Boxes(prompter).empty());
    EXPECT_NE(ReadBytes(scratch / "LPDB.txt").find("AdminPassword=4F2A91\r\n"), std::string::npos);

    testsupport::EmptyStore(store);
    prompter.Clear();
    std::string without = testsupport::SiteText("\r\n");
    without.erase(0, without.find("\r\n\r\n") + 4);  // the System record comes first
    WriteBytes(scratch / "LPDB.txt", without);
    EXPECT_EQ(RunProgram("", [] { std::raise(SIGTERM); }), 0);
    ASSERT_EQ(Boxes(prompter).size(), 1u);
    EXPECT_NE(Boxes(prompter)[0].find("it has no System record"), std::string::npos) << Boxes(prompter)[0];
    EXPECT_EQ(ReadBytes(scratch / "LPDB.txt.bak"), without);
}

// A start refused because another program has the store writes nothing to the log: the
// running program's log series keeps its files and their bytes.
TEST_F(FileSafety, ARefusedStartLeavesTheLogSeriesAlone) {
    WriteBytes(scratch / "LPDB.txt", testsupport::SiteText("\r\n"));
    std::filesystem::create_directory(scratch / "LPLogs");
    WriteBytes(scratch / "LPLogs/LP.log", "the running program's lines\n");
    WriteBytes(scratch / "LPLogs/LP001.log", "older lines\n");
    const int held = ::open((scratch / "LPDB.txt.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    app = std::make_unique<CCorvelApp>(store, manager, prompter, "");
    app->Run();
    Ravik2::Trace("a line after the refusal");
    app.reset();
    ::close(held);
    EXPECT_EQ(Boxes(prompter),
              std::vector<std::string>{"One Instance of Vava Programmer is already running!"});
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "LPLogs"))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"LP.log", "LP001.log"}));
    EXPECT_EQ(ReadBytes(scratch / "LPLogs/LP.log"), "the running program's lines\n");
    EXPECT_EQ(ReadBytes(scratch / "LPLogs/LP001.log"), "older lines\n");
}

}  // namespace
}  // namespace shelltest
