#pragma once
// Shared set-up of the shell's tests: a scratch folder as the current directory (store, ini
// file, log, instance lock), a store of the test's own, a scripted prompter, a device manager with
// short waits, the main sheet over them, and test pages for the slots that record every call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comm/readermanager.h"
#include "controls/pageinterfaces.h"
#include "controls/propertypage.h"
#include "controls/skinbutton.h"
#include "core/cache.h"
#include "core/records.h"
#include "core/texts.h"
#include "shell/corvelapp.h"
#include "shell/lcpropertysheet.h"
#include "shell/navigationdlg.h"
#include "shell/pagebutton.h"
#include "shell/startpage.h"
#include "support/global_store.h"
#include "support/scripted_prompter.h"
#include "support/small_disk.h"
#include "support/store_builder.h"
#include "support/wait_until.h"
#include "support/widgets.h"

namespace shelltest {

using testsupport::WaitUntil;

// Whether the test program runs in a network namespace of its own (see test_main.cpp).
extern bool g_ownNetwork;
// The child's side of the tests that start the program as another user (startup_test.cpp).
void PrepareUserChild();  // before the QApplication
int RunUserChild(const char* folder);
// Starts this program again on "LPDB.txt" in the folder (see RunUserChild), as user nobody when
// asNobody, with the runtime folder given (nullptr: none) and its result.txt in results ("":
// the folder); the child's result.txt, "" when it did not end well.
std::string RunChildProgram(const std::string& folder, const char* runtime, const std::string& results,
                            bool asNobody);
// The child of the autosave tests, killed after an edit (autosave_test.cpp).
int RunAutosaveChild(const char* folder);
// Whether the test program runs in a mount namespace of its own (see test_main.cpp).
extern bool g_ownMounts;

// Start-up without the product's pauses.
inline RavikNG::ManagerTiming ShortTiming() {
    RavikNG::ManagerTiming timing;
    timing.rxOpenDelayMs = 0;
    timing.masterPauseMs = 0;
    timing.slavePauseMs = 0;
    timing.transferPeriodMs = 50;
    timing.transferPauseMs = 50;
    return timing;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using testsupport::CSmallDisk;
using testsupport::Screenshot;

// A scratch folder that is the current directory and the instance lock's folder for its life.
class CScratch {
public:
    CScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvel-shell-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) ? pattern : "";
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        m_hadRuntime = runtime != nullptr;
        if (runtime) m_runtime = runtime;
        ::setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    }
    ~CScratch() {
        std::filesystem::current_path(m_previous);
        if (m_hadRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    std::filesystem::path m_previous;
    std::string m_runtime;
    bool m_hadRuntime = false;
};

// A page for any slot: implements every interface of the pages and writes each call as one
// line "<name> <call> <values>" into a journal the test reads.
class CTestPage : public CPropertyPage,
                  public IDeviceListPage,
                  public IBadgesPage,
                  public IDevicesPage,
                  public IRulesPage {
public:
    CTestPage(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(journal) {}

    bool refuseLeave = false;     // OnKillActive refuses
    bool refuseApply = false;     // OnApply refuses
    bool saveRulesResult = true;  // what SaveMasterRules answers

    bool OnKillActive() override {
        Write("leave");
        return !refuseLeave;
    }
    bool OnApply() override {
        Write("apply");
        return !refuseApply;
    }
    void OnDeviceListChanged(uint32_t id, uint32_t change) override {
        Write("list " + std::to_string(id) + " " + std::to_string(change));
    }
    void AddHeardBadge(const RavikNG::BadgeEvent& e) override { Write("badge " + std::to_string(e.badgeId)); }
    void ClearBadges() override { Write("clear"); }
    void OnDeviceReply(const std::string& text) override { Write("reply " + Type(text)); }
    void ForwardScanResult(const RavikNG::DeviceScanResult& r) override {
        Write(std::string("scan ") + r.DeviceId);
    }
    void OnOperationResult(uint32_t id, const RavikNG::StepResult& r) override {
        Write("result " + std::to_string(id) + " " + std::to_string(r.step));
    }
    void UpdateListItem(const RavikNG::BadgeEvent& e) override { Write("item " + std::to_string(e.badgeId)); }
    void OnDownloadResult(uint32_t id, const RavikNG::StepResult& r) override {
        Write("download " + std::to_string(id) + " " + std::to_string(r.step));
    }
    bool SaveMasterRules(int flags) override {
        Write("saverules " + std::to_string(flags));
        return saveRulesResult;
    }

private:
    // The "Type" of a reply text.
    static std::string Type(const std::string& text) {
        const size_t open = text.find("<Type>");
        const size_t close = text.find("</Type>");
        return open == std::string::npos || close == std::string::npos
                   ? text
                   : text.substr(open + 6, close - open - 6);
    }
    void Write(const std::string& what) { m_journal.push_back(m_name + " " + what); }

    std::string m_name;
    std::vector<std::string>& m_journal;
};

// The journal's lines that start with the prefix.
inline std::vector<std::string> Lines(const std::vector<std::string>& journal, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : journal)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// The texts of the prompter's message boxes, in order.
inline std::vector<std::string> Boxes(const testsupport::CScriptedPrompter& prompter) {
    std::vector<std::string> texts;
    for (const auto& call : prompter.Calls())
        if (call.kind == "box") texts.push_back(call.text);
    return texts;
}

// A store of the test's own in a scratch folder, a manager with short waits, the application object as
// the sheet's store file, and the sheet.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { manager.SetTiming(ShortTiming()); }
    void TearDown() override { CloseSheet(); }

    // Makes the sheet (fill puts test pages into slots), runs its initialisation (store load,
    // manager start, awaited) and shows it as the active window.
    CLCPropertySheet& OpenSheet(const std::function<void(CLCPropertySheet&)>& fill = {}) {
        if (!g_ownNetwork)
            ADD_FAILURE() << "the sheet starts the device manager: run as root (network namespace)";
        app = std::make_unique<CCorvelApp>(store, manager, prompter, "");
        sheet = std::make_unique<CLCPropertySheet>(store, manager, prompter, *app);
        if (fill) fill(*sheet);
        EXPECT_TRUE(sheet->OnInitDialog());
        EXPECT_TRUE(WaitUntil([&] { return sheet->IsDeviceManagerStarted(); }));
        sheet->show();
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        return *sheet;
    }
    void CloseSheet() {
        if (sheet) sheet->OnDestroy();
        sheet.reset();
    }
    // A test page in a slot of the sheet being made.
    CTestPage* AddTestPage(CLCPropertySheet& target, int index, const std::string& name) {
        auto* page = new CTestPage(name, journal);
        target.SetPage(index, page);
        return page;
    }

    CStartPage& Start() { return *sheet->GetStartPage(); }
    template <class T>
    T* Child(QWidget* parent, const char* name) {
        T* child = parent->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Chooses the user (-1: none) and types the password on the start page, then clicks Login.
    void LogIn(int userIndex, const QString& password) {
        auto* user = Child<QComboBox>(&Start(), "user");
        auto* field = Child<QLineEdit>(&Start(), "password");
        user->setCurrentIndex(userIndex);
        field->clear();
        QTest::keyClicks(field, password);
        QTest::mouseClick(Child<CKbcButton>(&Start(), "login"), Qt::LeftButton);
    }
    CScratch scratch;
    testsupport::CScriptedPrompter prompter;
    CCache store;
    RavikNG::CReaderManager manager{store};
    std::unique_ptr<CCorvelApp> app;
    std::unique_ptr<CLCPropertySheet> sheet;
    std::vector<std::string> journal;
};

}  // namespace shelltest
