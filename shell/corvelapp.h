#pragma once
// The program's application object: the store path from the command line, one instance at a
// time (a lock file), the main sheet run modally, and the loads and saves of the store. The
// program ends when the sheet closes, or at SIGTERM or SIGHUP (the desktop logging out), which
// run the same end without the close request.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/lcpropertysheet.h"

class CCache;
namespace Controls {
class IShellPrompter;
}
namespace RavikNG {
class CReaderManager;
}

class CCorvelApp : public IStoreFile {
public:
    // storePath: as StorePathFromArguments gives it ("" for "LPDB.txt" in the current directory).
    CCorvelApp(CCache& store, RavikNG::CReaderManager& manager, Controls::IShellPrompter& prompter,
               std::string storePath);
    ~CCorvelApp() override;

    // The arguments after the program name joined by one blank, with every blank that stands
    // directly before a '"' removed; "" without arguments.
    static std::string StorePathFromArguments(const std::vector<std::string>& arguments);
    // Where the single-instance lock file "GlobalMutex" lies: $XDG_RUNTIME_DIR, else /tmp.
    static std::string LockDirectory();

    // InitInstance and ExitInstance: the program's exit code (0, or 1 when the store could not
    // be saved at the end).
    int Run();
    // Takes the instance lock and runs the sheet to its end. A second instance shows its
    // message and runs nothing; any other lock failure is reported on standard error.
    void InitInstance();
    // Releases the lock; saves the store when this instance loaded it. The exit code.
    int ExitInstance();

    // The store path, or "LPDB.txt" when none was given.
    std::string GetStorePath() const;
    bool LoadDatabase() override;
    bool SaveDatabase() override;

    // Called with the sheet before it runs (the program and tests fill its page slots).
    std::function<void(CLCPropertySheet&)> onSheetCreated;
    // The sheet while it runs; nullptr otherwise.
    CLCPropertySheet* GetSheet() const { return m_sheet.get(); }

private:
    enum class LockResult { Owned, Held, Failed };
    LockResult TakeInstanceLock();
    void ReleaseInstanceLock();

    CCache& m_store;
    RavikNG::CReaderManager& m_manager;
    Controls::IShellPrompter& m_prompter;
    std::string m_storePath;
    std::unique_ptr<CLCPropertySheet> m_sheet;
    int m_lockFd = -1;
    bool m_loaded = false;      // this instance loaded the store
    bool m_saveFailed = false;  // the last save failed (its message was shown)
};
