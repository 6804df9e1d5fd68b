// The store file through the program's start and close, each run a process of its own: a store
// written with carriage returns alone keeps its records, a file that is not store text is left
// as it is, a store read with lines left out is kept beside it and told, one store has one
// program whatever path or runtime folder reaches it, a symbolic link is written through, and
// new files are their owner's alone.
#include <sys/stat.h>

#include <QLabel>
#include <QTimer>
#include <csignal>

#include "controls/prompter.h"
#include "shell/terminatesignals.h"
#include "shell_fixture.h"
#include "support/site_text.h"

namespace shelltest {
namespace {

mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class StoreFileStart : public ShellTest {
protected:
    // The program run as a child on "LPDB.txt" of a new folder of the scratch folder holding
    // the bytes given ("" none), with a runtime folder of its own; its result.txt.
    std::string RunOn(const std::string& name, const std::string& bytes) {
        folder = scratch / name;
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);  // its runtime folder too
        if (!bytes.empty()) WriteBytes(folder + "/LPDB.txt", bytes);
        return RunChildProgram(folder, folder.c_str(), "", false);
    }
    std::string Result(const std::string& boxes = "") const {
        return "exit 0\nsystem 1\n" + boxes + "lock " + folder + "\n";
    }
    std::string Refused(const std::string& reason) const {
        return "exit 4\nsystem 0\nThe configuration store " + folder + "/LPDB.txt cannot be read: " + reason +
               "\nThe program ends so that the file is not overwritten.\nlock " + folder + "\n";
    }

    std::string folder;
};

// Carriage returns alone end the lines of an old editor's file: the store keeps its records and
// its passwords, saved with the usual line ends.
TEST_F(StoreFileStart, CarriageReturnsAloneEndLines) {
    const std::string result = RunOn("cr", testsupport::SiteText("\r"));
    EXPECT_EQ(result, Result());
    const std::string saved = ReadBytes(folder + "/LPDB.txt");
    for (const char* line :
         {"AdminPassword=4F2A91\r\n", "[2001]\r\n", "Name=Anna\r\n", "Name=Front door\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
}

// Files that are not store text throughout are refused at start and keep every byte.
TEST_F(StoreFileStart, FilesThatAreNotStoreTextAreLeftAsTheyAre) {
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"junk", "[1]\nProgramId=System\n" + std::string("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0\n\x03\0>\0", 16),
         "line 3 is neither a record head nor a value: the file is not configuration store text"},
        {"ini", "[General]\nLastPage=3\nSkin=Blue\n",
         "the head [General] on line 1 is not a record id: the file is not a configuration store"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string result = RunOn(c.name, c.bytes);
        EXPECT_EQ(result, Refused(c.reason));
        EXPECT_EQ(ReadBytes(folder + "/LPDB.txt"), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(folder + "/LPDB.txt.bak"));
    }
}

// A store read with a stray line and a cut last line: told at start, the file kept as it was
// beside the store (the owner's alone), the store saved with what was read.
TEST_F(StoreFileStart, AStoreReadWithLinesLeftOutIsKept) {
    std::string bytes = testsupport::SiteText("\r\n");
    bytes.insert(bytes.find("[2001]"), "Call the installer\r\n");  // line 7
    bytes += "[3001]\r\nName=Back do";                             // cut at line 19
    const std::string result = RunOn("damaged", bytes);
    EXPECT_EQ(result, Result("The configuration store " + folder +
                             "/LPDB.txt was not read whole: lines that are neither a record head nor a value "
                             "were left out: 7 (1 in all); the last line, line 19, is cut off.\n"
                             "The file as it was is kept as " +
                             folder + "/LPDB.txt.bak.\n"));
    EXPECT_EQ(ReadBytes(folder + "/LPDB.txt.bak"), bytes);
    EXPECT_EQ(Mode(folder + "/LPDB.txt.bak"), 0600u);
    const std::string saved = ReadBytes(folder + "/LPDB.txt");
    EXPECT_NE(saved.find("Name=Back do\r\n"), std::string::npos);
    EXPECT_EQ(saved.find("Call the installer"), std::string::npos);
}

// A store path that is a symbolic link: the program writes the file it names; the link stays.
// New files (store, log and its folder, lock) are the owner's alone.
TEST_F(StoreFileStart, WritesThroughALinkAndMakesFilesOwnerOnly) {
    const mode_t umask = ::umask(022);
    std::filesystem::create_directory(scratch / "real");
    folder = scratch / "linked";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    std::filesystem::create_symlink("../real/site.txt", folder + "/LPDB.txt");
    EXPECT_EQ(RunChildProgram(folder, folder.c_str(), "", false), Result());
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/LPDB.txt"));
    EXPECT_NE(ReadBytes(scratch / "real/site.txt").find("ProgramId=System\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder + "/LPDB.tmp"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "real/LPDB.tmp"));
    const struct {
        std::string path;
        mode_t mode;
    } modes[] = {
        {scratch / "real/site.txt", 0600},
        {scratch / "real/site.txt.lock", 0600},
        {folder + "/LPLogs", 0700},
        {folder + "/LPLogs/LP.log", 0600},
    };
    for (const auto& m : modes) EXPECT_EQ(Mode(m.path), m.mode) << m.path;
    ::umask(umask);
}

// A second program on the same store is refused, whatever path, runtime folder or user reaches
// the store, and writes nothing.
TEST_F(StoreFileStart, OneStoreHasOneProgram) {
    ASSERT_EQ(geteuid(), 0u) << "needs root to start the program as another user";
    ::chmod(scratch.Path().c_str(), 0711);
    folder = scratch / "data";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    WriteBytes(folder + "/LPDB.txt", testsupport::SiteText("\r\n"));
    ::chmod((folder + "/LPDB.txt").c_str(), 0666);
    std::filesystem::create_symlink("data/LPDB.txt", scratch / "alias.txt");
    app = std::make_unique<CCorvelApp>(store, manager, prompter, scratch / "alias.txt");
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitUntil([&] { return app->GetSheet() && app->GetSheet()->IsDeviceManagerStarted(); }));
        app->GetSaver()->Stop();  // the store as the running program last wrote it
        const std::string before = ReadBytes(folder + "/LPDB.txt");
        for (const bool asNobody : {false, true}) {
            SCOPED_TRACE(asNobody);
            // A runtime folder of the child's own: its instance lock is not the running one's.
            const std::string runtime = scratch / (asNobody ? "nobody" : "root");
            std::filesystem::create_directory(runtime);
            ::chmod(runtime.c_str(), 0700);
            if (asNobody) {
                EXPECT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
            }
            EXPECT_EQ(RunChildProgram(folder, runtime.c_str(), runtime, asNobody),
                      "exit 3\nsystem 0\nOne Instance of Vava Programmer is already running!\nlock " +
                          runtime + "\n");
            EXPECT_EQ(ReadBytes(folder + "/LPDB.txt"), before);
        }
        std::raise(SIGTERM);
    });
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(Boxes(prompter).empty());
}

// The message of a store read with lines left out, as a person sees it at start.
TEST_F(StoreFileStart, TheMessageOfAStoreNotReadWhole) {
    std::string bytes = testsupport::SiteText("\r\n");
    bytes.insert(bytes.find("[2001]"), "Call the installer\r\n");
    WriteBytes(scratch / "LPDB.txt", bytes);
    Controls::CDesktopPrompter desktop;
    QString shown;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        Screenshot(box, "shell-store-not-read-whole");
        shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        CloseModalDialogs(nullptr);
    });
    app = std::make_unique<CCorvelApp>(store, manager, desktop, "");
    QTimer end;
    QObject::connect(&end, &QTimer::timeout, [&] {
        if (app->GetSheet() && app->GetSheet()->IsDeviceManagerStarted()) std::raise(SIGTERM);
    });
    end.start(50);
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(shown.contains(QStringLiteral("were left out: 7 (1 in all)"))) << shown.toStdString();
    EXPECT_EQ(ReadBytes(scratch / "LPDB.txt.bak"), bytes);
}

// A termination signal while the message of a store read with lines left out (or cut off) is
// open: the message closes, the program goes no further (no session starts) and ends as after a
// session, the copy kept and the store saved with what was read.
TEST_F(StoreFileStart, ASignalWhileTheDamageIsShownEndsTheProgram) {
    const struct {
        const char* name;
        std::string tail;
    } cases[] = {
        {"stray line", "Call the installer\r\n"},
        {"cut line", "[3001]\r\nName=Back do"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::EmptyStore(store);
        std::filesystem::remove(scratch / "LPDB.txt.bak");
        const std::string bytes = testsupport::SiteText("\r\n") + c.tail;
        WriteBytes(scratch / "LPDB.txt", bytes);
        Controls::CDesktopPrompter desktop;
        bool boxShown = false, sessionRan = false;
        QObject watch;  // its end stops the timers below, which read this iteration's locals
        QTimer::singleShot(0, &watch, [&] {
            boxShown = QApplication::activeModalWidget() != nullptr;
            std::raise(SIGTERM);
        });
        app = std::make_unique<CCorvelApp>(store, manager, desktop, "");
        // Should the start go on, the session is ended here (and the test fails).
        QTimer end;
        QObject::connect(&end, &QTimer::timeout, &watch, [&] {
            if (!app->GetSheet() || !app->GetSheet()->IsDeviceManagerStarted()) return;
            sessionRan = true;
            std::raise(SIGTERM);
        });
        end.start(50);
        EXPECT_EQ(app->Run(), 0);
        EXPECT_TRUE(boxShown);
        EXPECT_FALSE(sessionRan);
        EXPECT_EQ(ReadBytes(scratch / "LPDB.txt.bak"), bytes);
        const std::string saved = ReadBytes(scratch / "LPDB.txt");
        EXPECT_NE(saved, bytes);
        EXPECT_NE(saved.find("ProgramId=System\r\n"), std::string::npos);
        EXPECT_EQ(saved.find("Call the installer"), std::string::npos);
        app.reset();
    }
}

// A store lock that cannot be used is told with its path and the reason; nothing is loaded or
// written, and the exit code says the program failed.
TEST_F(StoreFileStart, AStoreLockThatCannotBeUsedIsTold) {
    WriteBytes(scratch / "LPDB.txt", testsupport::SiteText("\r\n"));
    std::filesystem::create_directory(scratch / "LPDB.txt.lock");
    app = std::make_unique<CCorvelApp>(store, manager, prompter, "");
    EXPECT_EQ(app->Run(), 2);
    EXPECT_EQ(Boxes(prompter), std::vector<std::string>{"The lock " + scratch / "LPDB.txt.lock" +
                                                        " of the configuration store cannot be used: Is a "
                                                        "directory\nVava Programmer ends."});
    EXPECT_FALSE(store.Exists(1));
    EXPECT_EQ(ReadBytes(scratch / "LPDB.txt"), testsupport::SiteText("\r\n"));
}

}  // namespace
}  // namespace shelltest
