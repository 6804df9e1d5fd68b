#pragma once
// The program's application object: the store path from the command line, one instance at a
// time (a lock file), the main sheet run modally, and the loads and saves of the store. The
// program ends when the sheet closes, or at SIGTERM, SIGHUP, SIGINT or SIGQUIT, which save the
// store at once, close any open box and run the same end without the close request. While the
// session runs, each change to the store is written soon after it was made (CStoreSaver).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/lock.h"
#include "shell/lcpropertysheet.h"
#include "shell/storesaver.h"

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
    // The user's runtime folder, where the single-instance lock file "GlobalMutex" lies:
    // $XDG_RUNTIME_DIR, else "runtime-<user>" in the temporary folder (Qt's own fallback).
    static std::string LockDirectory();
    // Without $XDG_RUNTIME_DIR: makes the fallback folder (mode 700, the user's own; one already
    // there is taken only when it is the user's and closed to others) and sets $XDG_RUNTIME_DIR
    // to it, so Qt takes it without a warning. Called before the QApplication.
    static bool PrepareRuntimeDirectory();

    // The program's exit codes: 0 after a session (also one ended by a termination signal with
    // the store saved); 1 when the store could not be saved at the end; 2 when a lock file could
    // not be used; a refusal to run: 3 when another Corvel runs (for this user, or on this
    // store), 4 when the store is not read (unreadable, not a store, or damaged and its copy
    // could not be kept).
    static constexpr int kExitNotSaved = 1;
    static constexpr int kExitLockFailed = 2;
    static constexpr int kExitSecondInstance = 3;
    static constexpr int kExitStoreRefused = 4;
    // InitInstance and ExitInstance: the program's exit code.
    int Run();
    // Takes the instance lock and runs the sheet to its end. A second instance shows its
    // message and runs nothing; a lock file that cannot be used is shown with its path and
    // the reason.
    void InitInstance();
    // Releases the lock; saves the store when this instance loaded it. The exit code.
    int ExitInstance();

    // The store path, or "LPDB.txt" when none was given.
    std::string GetStorePath() const;
    // Takes the store file's lock first (a lock file beside the file a symbolic link names, so
    // that one store has one writer whatever path, link, user or runtime folder reaches it): a
    // store another program holds is refused with the one-instance message, a lock that cannot
    // be used with its path and the reason. A file that is not empty but holds no record, or
    // is not store text, is refused as unreadable (it is never written over). A file taken
    // with lines left out or cut off is kept as it was beside the store before any write, and
    // told; when it cannot be kept, nothing is written. A folder of the store that cannot be
    // written is told at once; the session goes on.
    bool LoadDatabase() override;
    // Every failed save shows its message (after a termination signal it is only logged).
    bool SaveDatabase() override;

    // Called with the sheet before it runs (the program and tests fill its page slots).
    std::function<void(CLCPropertySheet&)> onSheetCreated;
    // The timing of the writes during the session (tests shorten it); read when the store loads.
    CStoreSaver::Timing saverTiming;
    // The writer of the session's changes once the store has loaded; nullptr before.
    CStoreSaver* GetSaver() const { return m_saver.get(); }
    // The sheet while it runs; nullptr otherwise.
    CLCPropertySheet* GetSheet() const { return m_sheet.get(); }

    // Why the folder may not hold the instance lock ("" when it may): not a folder, another
    // user's, or one others may write in.
    static std::string RuntimeFolderProblem(const std::string& folder);

private:
    CFileLock::Result TakeInstanceLock();
    void ReportOneInstance();
    // The store file's own lock, after the lock beside it; false (told) when another program
    // holds the file.
    bool HoldStoreFile();
    // Tells, once, that a save found the file changed by another program and where that
    // version is kept.
    void ReportOutsideChange();
    void ReportLockFailure(const std::string& path, int error);
    void ReleaseInstanceLock();
    void OnTerminateSignal();
    // A save; report: a failure shows its message.
    bool Save(bool report);
    // Whether the file loaded was missing, empty, or gave records.
    bool HoldsRecordsOrNothing();
    void CheckStoreFolder();
    bool TakeStoreLock();
    // Keeps the file of a load that left lines out and tells what was left out; false (told)
    // when the file cannot be kept.
    bool KeepDamagedStore();
    void ReportFailedSave(const std::string& path, const std::string& reason);
    // The load refuses the store (its message was shown): false, and the exit code says so.
    bool Refuse();

    CCache& m_store;
    RavikNG::CReaderManager& m_manager;
    Controls::IShellPrompter& m_prompter;
    std::string m_storePath;
    std::unique_ptr<CLCPropertySheet> m_sheet;
    std::unique_ptr<CStoreSaver> m_saver;
    CFileLock m_instanceLock;
    CFileLock m_storeLock;
    bool m_loaded = false;      // this instance loaded the store
    bool m_saveFailed = false;  // the last save failed and its message was shown
    bool m_lockFailed = false;  // the instance lock could not be used
    int m_exitCode = 0;         // a refusal to run (kExitSecondInstance, kExitStoreRefused)
    bool m_ending = false;      // a termination signal came: a failed save is logged, not shown
};
