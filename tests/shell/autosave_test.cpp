// The session's changes reach the store file while the program runs: a burst of committed
// changes is one write, a storm of badge reports a few, a full disk is told once per failed
// write, and a program killed after an edit leaves it on disk in a store that loads.
#include <sys/wait.h>

#include <QSignalSpy>
#include <QTimer>
#include <csignal>
#include <functional>
#include <utility>

#include "shell_fixture.h"

namespace shelltest {
namespace {

using namespace std::chrono_literals;

constexpr char kStore[] =
    "[1]\r\nLastID=3000\r\nProgramId=System\r\nRXBPort=7012\r\nRXPort=7777\r\n\r\n"
    "[2001]\r\nEnabled=1\r\nExpiry=255\r\nName=Anna\r\nNeuron=000000001A2B\r\nProgramId=RavikBadge\r\n\r\n"
    "[2002]\r\nEnabled=1\r\nMembersPID=RavikBadge\r\nName=Staff\r\nProgramId=Group\r\n\r\n"
    "[2003]\r\nDays=127\r\nEnabled=1\r\nName=Default\r\nProgramId=LPTimeZone\r\nTimeEnd=1439\r\n"
    "TimeStart=0\r\n\r\n";

// The edits a child makes before it is killed, each a kind of change an operator commits.
struct Edit {
    const char* name;
    void (*apply)(CCache&);
};
const Edit kEdits[] = {
    {"enrol",
     [](CCache& c) {
         const uint32_t badge = c.CreateRecord("RavikBadge");
         c.SetString(badge, "Name", "Carla");
         c.SetString(badge, "Neuron", "00000000BEEF");
     }},
    {"group", [](CCache& c) { c.AddToGroup(2002, 2001); }},
    {"delete", [](CCache& c) { c.DeleteObject(2001); }},
    {"settings", [](CCache& c) { c.SetString(1, "RXPort", "7788"); }},
    {"rule",
     [](CCache& c) {
         const uint32_t rule = c.CreateRecord("LPTrigger");
         c.SetString(rule, "Name", "Door");
         c.SetIdList(rule, "Devices", {2002});
     }},
    {"field", [](CCache& c) { c.DeleteField(2001, "Expiry"); }},
};

// The store's records as lines, without the empty fields reading adds.
std::string Records(const std::string& text) {
    std::string out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (line.empty() || (line[0] != '[' && eq == line.size() - 1)) continue;
        out += line + "\n";
    }
    return out;
}

class Autosave : public ShellTest {
protected:
    void TearDown() override {
        app.reset();
        ShellTest::TearDown();
    }
    // The application object on the store path with the saver on this test's clock; the store
    // loaded.
    CStoreSaver& Load(const std::string& path) {
        app = std::make_unique<CCorvelApp>(store, manager, prompter, path);
        app->saverTiming.clock = [this] { return now; };
        EXPECT_TRUE(app->LoadDatabase());
        CStoreSaver* saver = app->GetSaver();
        EXPECT_NE(saver, nullptr);
        QObject::connect(saver, &CStoreSaver::Written, [this] { ++written; });
        return *saver;
    }
    // The saver's look at the store at the test's time; a write it begins is waited for.
    void Settle(CStoreSaver& saver) {
        saver.Tick();
        EXPECT_TRUE(WaitUntil([&] { return written == saver.GetWriteCount(); }, 30000));
    }
    // The saver sees the change made, then the quiet after it.
    void SettleAfterChange(CStoreSaver& saver) {
        Settle(saver);
        now += 200ms;
        Settle(saver);
    }

    std::chrono::steady_clock::time_point now{};
    int written = 0;
};

// Changes that follow each other closely are one write, after the burst; changes that never
// pause are still written at the longest wait.
TEST_F(Autosave, BurstsFoldIntoOneWrite) {
    WriteBytes(scratch / "LPDB.txt", kStore);
    CStoreSaver& saver = Load("");
    for (int i = 1; i <= 30; ++i) {
        store.SetInt(2001, "Expiry", i);
        now += 15ms;
        Settle(saver);
    }
    EXPECT_EQ(saver.GetWriteCount(), 0);
    now += 200ms;
    Settle(saver);
    EXPECT_EQ(saver.GetWriteCount(), 1);
    EXPECT_NE(ReadBytes(scratch / "LPDB.txt").find("Expiry=30\r\n"), std::string::npos);
    Settle(saver);
    EXPECT_EQ(saver.GetWriteCount(), 1);

    // A change every 50 ms for 3 s: written at least every 650 ms.
    for (int i = 1; i <= 60; ++i) {
        store.SetInt(2001, "Expiry", 100 + i);
        now += 50ms;
        Settle(saver);
    }
    EXPECT_GE(saver.GetWriteCount(), 1 + 4);
    EXPECT_LE(saver.GetWriteCount(), 1 + 6);
    EXPECT_TRUE(prompter.Calls().empty());
}

// 10,000 badge reports in a minute (what devices cause) are written every 30 s, not per
// report; the next committed change brings the rest at once.
TEST_F(Autosave, BadgeStormGivesFewWrites) {
    std::string file = kStore;
    for (uint32_t id = 2100; id < 2110; ++id) {
        const std::string number = std::to_string(id);
        file.append("[").append(number).append("]\r\nName=B").append(number);
        file.append("\r\nProgramId=RavikBadge\r\n\r\n");
    }
    WriteBytes(scratch / "LPDB.txt", file);
    CStoreSaver& saver = Load("");
    for (int report = 0; report < 10000; ++report) {
        {
            const CCache::DeviceChangeScope device;
            store.SetInt(2100 + report % 10, "LastSeen", 100000 + report);
        }
        now += 6ms;
        Settle(saver);
    }
    EXPECT_GE(saver.GetWriteCount(), 1);
    EXPECT_LE(saver.GetWriteCount(), 2);
    const int stormWrites = saver.GetWriteCount();
    {
        const CCache::DeviceChangeScope device;
        store.SetInt(2100, "LastSeen", 200000);
    }
    Settle(saver);
    EXPECT_EQ(saver.GetWriteCount(), stormWrites);
    EXPECT_EQ(ReadBytes(scratch / "LPDB.txt").find("LastSeen=200000"), std::string::npos);

    store.SetString(2001, "Name", "Anna Berg");
    SettleAfterChange(saver);
    EXPECT_EQ(saver.GetWriteCount(), stormWrites + 1);
    const std::string disk = ReadBytes(scratch / "LPDB.txt");
    EXPECT_NE(disk.find("LastSeen=200000"), std::string::npos);
    EXPECT_NE(disk.find("Name=Anna Berg"), std::string::npos);
}

// A full file system (a small tmpfs): the failed write is told once, with the path and the
// reason (a second write failing alike, or a retry, is not told again), the old file stays
// whole, the session goes on; once room is made the edits reach the file at the next retry,
// without another edit, and the next change is written as usual.
TEST_F(Autosave, FullDiskToldOnceThenWritten) {
    ASSERT_TRUE(g_ownMounts) << "needs root: a tmpfs in a mount namespace of the test's own";
    const std::string data = scratch / "data";
    const CSmallDisk tmpfs(data, 64);
    ASSERT_EQ(tmpfs.Error(), "");
    WriteBytes(data + "/LPDB.txt", kStore);
    CStoreSaver& saver = Load(data + "/LPDB.txt");
    ASSERT_TRUE(tmpfs.Fill());
    const std::string told = "Fail to save the configuration store " + data + "/LPDB.txt: cannot write " +
                             data + "/LPDB.txt: No space left on device";
    for (const char* name : {"Full", "Still full"}) {
        store.SetString(2001, "Name", name);
        SettleAfterChange(saver);
        now += 31s;  // tried again, failing alike: not told again
        Settle(saver);
    }
    EXPECT_EQ(Boxes(prompter), std::vector<std::string>{told});
    EXPECT_EQ(ReadBytes(data + "/LPDB.txt"), kStore);

    tmpfs.MakeRoom();
    // No edit: the saver's own timer tries again once the retry time has come.
    now += CStoreSaver::Timing().retry;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return written == saver.GetWriteCount() &&
                   ReadBytes(data + "/LPDB.txt").find("Name=Still full\r\n") != std::string::npos;
        },
        60000));
    store.SetString(2001, "Expiry", "7");
    SettleAfterChange(saver);
    EXPECT_EQ(Boxes(prompter).size(), 1u);
    const std::string disk = ReadBytes(data + "/LPDB.txt");
    EXPECT_NE(disk.find("Name=Still full\r\n"), std::string::npos);
    EXPECT_NE(disk.find("Expiry=7\r\n"), std::string::npos);
}

// A prompter whose next box stays open while whileOpen runs (as a person away from the desk).
class CBoxLeftOpen : public testsupport::CScriptedPrompter {
public:
    std::function<void()> whileOpen;
    int MessageBox(const std::string& text, const std::string& caption, Controls::BoxButtons buttons,
                   Controls::BoxIcon icon) override {
        const int answer = CScriptedPrompter::MessageBox(text, caption, buttons, icon);
        if (std::function<void()> work = std::exchange(whileOpen, {})) work();
        return answer;
    }
};

// The message of a failed write is left open: the quiet retries go on behind it, so once the
// disk takes the store again an edit made meanwhile is on disk while the message still shows,
// and no second message opens.
TEST_F(Autosave, RetriesWhileTheFailureIsShown) {
    ASSERT_TRUE(g_ownMounts) << "needs root: a tmpfs in a mount namespace of the test's own";
    const std::string data = scratch / "data";
    const CSmallDisk tmpfs(data, 64);
    ASSERT_EQ(tmpfs.Error(), "");
    WriteBytes(data + "/LPDB.txt", kStore);
    CBoxLeftOpen boxes;
    app = std::make_unique<CCorvelApp>(store, manager, boxes, data + "/LPDB.txt");
    app->saverTiming.clock = [this] { return now; };
    ASSERT_TRUE(app->LoadDatabase());
    CStoreSaver& saver = *app->GetSaver();
    QObject::connect(&saver, &CStoreSaver::Written, [this] { ++written; });
    ASSERT_TRUE(tmpfs.Fill());
    bool onDiskWhileOpen = false;
    boxes.whileOpen = [&] {
        tmpfs.MakeRoom();
        store.SetString(2001, "Name", "Meanwhile");
        now += CStoreSaver::Timing().retry;
        onDiskWhileOpen = WaitUntil(
            [&] { return ReadBytes(data + "/LPDB.txt").find("Name=Meanwhile\r\n") != std::string::npos; },
            30000);
    };
    store.SetString(2001, "Name", "Full");
    SettleAfterChange(saver);
    EXPECT_TRUE(onDiskWhileOpen);
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

// The program, a process of its own, killed (SIGKILL) after each kind of edit once the edit is
// on disk: the file loads and holds the same records as the program had.
TEST_F(Autosave, KilledAfterEachKindOfEdit) {
    for (const Edit& edit : kEdits) {
        SCOPED_TRACE(edit.name);
        const std::string folder = scratch / edit.name;
        std::filesystem::create_directory(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);  // its runtime folder too
        WriteBytes(folder + "/LPDB.txt", kStore);
        const pid_t pid = fork();
        if (pid == 0) {
            ::setenv("CORVEL_SHELL_AUTOSAVE_CHILD", folder.c_str(), 1);
            ::setenv("CORVEL_SHELL_AUTOSAVE_EDIT", edit.name, 1);
            ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            execl("/proc/self/exe", "test_shell", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        const std::string expected = folder + "/expected.txt";
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(expected); }, 60000));
        EXPECT_TRUE(WaitUntil(
            [&] { return Records(ReadBytes(folder + "/LPDB.txt")) == Records(ReadBytes(expected)); }, 30000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        CCache reloaded;
        ASSERT_TRUE(reloaded.Load(folder + "/LPDB.txt")) << reloaded.GetLastError();
        std::string text;
        ASSERT_TRUE(reloaded.Serialize(text));
        EXPECT_EQ(Records(text), Records(ReadBytes(expected)));
        EXPECT_NE(Records(text), Records(kStore));
    }
}

}  // namespace

// The child of KilledAfterEachKindOfEdit: the program on "LPDB.txt" in the folder; once its
// device communication has started, the edit named by $CORVEL_SHELL_AUTOSAVE_EDIT, then the
// store's file form in "expected.txt". It runs until it is killed.
int RunAutosaveChild(const char* folder) {
    if (chdir(folder) != 0) return 3;
    const char* name = std::getenv("CORVEL_SHELL_AUTOSAVE_EDIT");
    const Edit* edit = nullptr;
    for (const Edit& candidate : kEdits)
        if (name && std::string(name) == candidate.name) edit = &candidate;
    if (!edit) return 4;
    testsupport::CScriptedPrompter prompter;
    CCache store;
    RavikNG::CReaderManager manager{store};
    manager.SetTiming(ShortTiming());
    CCorvelApp app(store, manager, prompter, "");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!app.GetSheet() || !app.GetSheet()->IsDeviceManagerStarted()) return;
        poll.stop();
        edit->apply(store);
        std::string text;
        store.Serialize(text);
        WriteBytes("expected.tmp", text);
        std::filesystem::rename("expected.tmp", "expected.txt");
    });
    poll.start(20);
    return app.Run();
}

}  // namespace shelltest
