#include "shell/corvelapp.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "controls/prompter.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/files.h"
#include "core/log.h"
#include "core/texts.h"
#include "shell/closetransfer.h"
#include "shell/shelltext.h"
#include "shell/terminatesignals.h"

namespace {

constexpr char kDefaultStore[] = "LPDB.txt";
constexpr char kLockName[] = "GlobalMutex";
constexpr char kInstanceCaption[] = "Ravik Local Processing";

// A string-table text with its "%s" filled in order, as UTF-8: a path is the file system's
// bytes and is decoded as Qt decodes file names; any other value is Windows-1252.
struct MessageValue {
    std::string text;
    bool path = false;
};
std::string PathMessage(int textId, std::initializer_list<MessageValue> values) {
    QString text = ToQ(GetResourceString(textId));
    qsizetype at = 0;
    for (const MessageValue& value : values) {
        at = text.indexOf(QLatin1String("%s"), at);
        if (at < 0) break;
        const QString filled =
            value.path ? QFile::decodeName(QByteArray::fromStdString(value.text)) : ToQ(value.text);
        text.replace(at, 2, filled);
        at += filled.size();
    }
    return text.toStdString();
}

// The folder of a store path ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The user's name for the runtime folder, as Qt forms its own fallback.
std::string UserName() {
    const passwd* entry = getpwuid(geteuid());
    return entry && entry->pw_name ? entry->pw_name : std::to_string(geteuid());
}

}  // namespace

CCorvelApp::CCorvelApp(CCache& store, RavikNG::CReaderManager& manager, Controls::IShellPrompter& prompter,
                       std::string storePath)
    : m_store(store), m_manager(manager), m_prompter(prompter), m_storePath(std::move(storePath)) {}

CCorvelApp::~CCorvelApp() {
    m_sheet.reset();
    m_saver.reset();
    ReleaseInstanceLock();
}

std::string CCorvelApp::StorePathFromArguments(const std::vector<std::string>& arguments) {
    std::string joined;
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1) joined += ' ';
        joined += arguments[i];
    }
    std::string path;
    for (size_t i = 0; i < joined.size(); ++i)
        if (!(joined[i] == ' ' && i + 1 < joined.size() && joined[i + 1] == '"')) path += joined[i];
    return path;
}

std::string CCorvelApp::LockDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return runtime;
    return (std::filesystem::temp_directory_path() / ("runtime-" + UserName())).string();
}

bool CCorvelApp::PrepareRuntimeDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return true;
    const std::string folder = LockDirectory();
    // The user's own folder, closed to others (as Qt would make it, but without its warning).
    // A folder already there is taken only as it should be: ours and closed; its mode is never
    // changed (the name might lead anywhere).
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0)
        return false;
    return ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1) == 0;
}

std::string CCorvelApp::GetStorePath() const {
    return m_storePath.empty() ? kDefaultStore : m_storePath;
}

int CCorvelApp::Run() {
    InitInstance();
    return ExitInstance();
}

void CCorvelApp::InitInstance() {
    m_sheet = std::make_unique<CLCPropertySheet>(m_store, m_manager, m_prompter, *this);
    if (onSheetCreated) onSheetCreated(*m_sheet);
    // A termination signal ends the sheet as its close button would, but without asking the
    // pages. Boxes still open are closed for it (until the sheet's loop has ended), those of
    // the start (a second instance, a damaged store) too: the start then goes no further.
    bool loopEnded = false;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [this, &loopEnded] {
        if (!loopEnded) CloseModalDialogs(m_sheet.get());
    });
    CTerminateSignals terminateSignals([this, &loopEnded, &closer] {
        if (!m_sheet) return;
        if (loopEnded) {
            // The end is under way (a failed save's message waits): it goes on.
            CloseModalDialogs(m_sheet.get());
            return;
        }
        OnTerminateSignal();
        closer.start();
    });
    switch (TakeInstanceLock()) {
        case CFileLock::Result::Held:
            ReportOneInstance();
            m_sheet.reset();
            return;
        case CFileLock::Result::Failed:
            m_lockFailed = true;
            m_sheet.reset();
            return;
        case CFileLock::Result::Owned:
            break;
    }
    m_sheet->DoModal([this, &loopEnded] {
        loopEnded = true;
        // The end saves the store itself; no write of the session runs beside it.
        if (m_saver) m_saver->Stop();
    });
    m_sheet.reset();
}

void CCorvelApp::OnTerminateSignal() {
    Ravik2::Trace("CCorvelApp -- termination signal: the program ends");
    LogCutTransfer(m_store, m_manager);
    // Saved at once: a box may wait for an answer that never comes, and a session manager kills
    // a program that does not end. Then the boxes close and the sheet ends (saving again). From
    // now on a failed save is only logged: no box may hold up the end.
    m_ending = true;
    if (m_saver) m_saver->Stop();
    if (m_loaded) Save(false);
    CloseModalDialogs(m_sheet.get());
    m_sheet->EndDialog(0);
}

int CCorvelApp::ExitInstance() {
    // No write of the session's runs beside or after the last save.
    m_saver.reset();
    // Saved before the lock goes, so a new instance never loads the file before this last save.
    // A failure the sheet's own last save already showed is not shown twice for one close.
    const bool saved = !m_loaded || Save(!m_saveFailed && !m_ending);
    ReleaseInstanceLock();
    if (m_lockFailed) return kExitLockFailed;
    if (m_exitCode != 0) return m_exitCode;
    return saved ? 0 : kExitNotSaved;
}

bool CCorvelApp::LoadDatabase() {
    const std::string path = GetStorePath();
    m_store.SetFileName(path);
    if (!TakeStoreLock()) return false;
    std::string reason;
    if (m_store.Load(path)) {
        if (!HoldsRecordsOrNothing()) {
            // Not a store: whatever the file is, it is not written over.
            reason = GetResourceString(IDS_NOT_A_STORE);
        } else {
            if (m_store.GetLoadDamage().Any() && !KeepDamagedStore()) return Refuse();
            m_loaded = true;
            if (!m_ending) CheckStoreFolder();
            m_saver = std::make_unique<CStoreSaver>(
                m_store,
                [this](const std::string& file, const std::string& why) { ReportFailedSave(file, why); },
                saverTiming);
            QObject::connect(m_saver.get(), &CStoreSaver::Written, m_saver.get(),
                             [this] { ReportOutsideChange(); });
            m_saver->Start();
            // A termination signal while a box of the start was open: the program ends here,
            // the store saved by the end as after any session.
            return !m_ending;
        }
    } else {
        reason = m_store.GetLastError();
    }
    const std::string shown = m_store.GetPath().empty() ? path : m_store.GetPath();
    Ravik2::Trace("CCorvelApp::LoadDatabase -- fail to load %s: %s", shown.c_str(), reason.c_str());
    m_prompter.MessageBoxUtf8(PathMessage(IDS_STORE_NOT_READ, {{shown, true}, {reason}}), "",
                              Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
    return Refuse();
}

bool CCorvelApp::Refuse() {
    m_exitCode = kExitStoreRefused;
    return false;
}

bool CCorvelApp::TakeStoreLock() {
    const std::string target = Ravik2::LinkTarget(m_store.GetPath());
    const std::string lockPath = target + ".lock";
    // Those who may open the store may open its lock.
    struct stat info {};
    const mode_t mode = ::stat(target.c_str(), &info) == 0 ? (info.st_mode & 0666) | 0600 : 0600;
    switch (m_storeLock.Take(lockPath, mode)) {
        case CFileLock::Result::Owned:
            return HoldStoreFile();
        case CFileLock::Result::Held:
            ReportOneInstance();
            return false;
        case CFileLock::Result::Failed:
            break;
    }
    const int error = m_storeLock.Error();
    // A folder this user may not write in: the lock cannot be made there, and neither can a
    // save be, so this program never writes the store. It reads it without the lock.
    if ((error == EACCES || error == EROFS) && ::access(FolderOf(target).c_str(), W_OK) != 0) {
        Ravik2::Trace("CCorvelApp::LoadDatabase -- no lock %s: %s", lockPath.c_str(), std::strerror(error));
        return HoldStoreFile();
    }
    Ravik2::Trace("CCorvelApp -- cannot use the store lock %s: %s", lockPath.c_str(), std::strerror(error));
    m_lockFailed = true;
    m_prompter.MessageBoxUtf8(PathMessage(IDS_STORE_LOCK_FAILED, {{lockPath, true}, {std::strerror(error)}}),
                              kInstanceCaption, Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
    return false;
}

void CCorvelApp::ReportOneInstance() {
    m_exitCode = kExitSecondInstance;
    // The running program's log is its own: this one writes none (and rotates none).
    AppLog().Silence();
    Controls::ShowRefusal(
        m_prompter, {0, GetResourceString(IDS_ONE_INSTANCE), -1, Forms::Shown::Error, kInstanceCaption});
}

bool CCorvelApp::HoldStoreFile() {
    // The lock beside the store is the name's; the file's own lock catches a program on
    // another name of the same file (a hard link in another folder).
    int error = 0;
    switch (m_store.HoldFile(error)) {
        case CFileLock::Result::Owned:
            return true;
        case CFileLock::Result::Held:
            ReportOneInstance();
            return false;
        case CFileLock::Result::Failed:
            // The load that follows tells why the file cannot be opened.
            Ravik2::Trace("CCorvelApp -- the store file cannot be locked: %s", std::strerror(error));
            return true;
    }
    return true;
}

void CCorvelApp::ReportOutsideChange() {
    const std::string kept = m_store.TakeOutsideChange();
    if (kept.empty()) return;
    const std::string shown = m_store.GetPath();
    Ravik2::Trace("CCorvelApp -- %s was changed by another program; that version: %s", shown.c_str(),
                  kept.c_str());
    if (!m_ending)
        m_prompter.MessageBoxUtf8(PathMessage(IDS_STORE_CHANGED_OUTSIDE, {{shown, true}, {kept, true}}), "",
                                  Controls::BoxButtons::Ok, Controls::BoxIcon::Warning);
}

bool CCorvelApp::KeepDamagedStore() {
    const StoreLoadDamage& damage = m_store.GetLoadDamage();
    std::string what;
    if (damage.dropped != 0) {
        std::string lines;
        for (size_t line : damage.droppedLines) lines += (lines.empty() ? "" : ", ") + std::to_string(line);
        if (damage.dropped > damage.droppedLines.size()) lines += ", ...";
        what = FormatResourceString(IDS_STORE_LINES_LEFT_OUT, {lines, std::to_string(damage.dropped)});
    }
    if (damage.cutLine != 0)
        what += (what.empty() ? "" : "; ") +
                FormatResourceString(IDS_STORE_CUT, {std::to_string(damage.cutLine)});
    if (damage.noSystem) what += (what.empty() ? "" : "; ") + GetResourceString(IDS_STORE_NO_SYSTEM);
    const std::string shown = m_store.GetPath();
    std::string copy, reason;
    if (!m_store.KeepLoadedFile(copy, reason)) {
        Ravik2::Trace("CCorvelApp::LoadDatabase -- %s cannot be kept as %s: %s", shown.c_str(), copy.c_str(),
                      reason.c_str());
        m_prompter.MessageBoxUtf8(
            PathMessage(IDS_STORE_NOT_KEPT, {{shown, true}, {what}, {copy, true}, {reason}}), "",
            Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
        return false;
    }
    Ravik2::Trace("CCorvelApp::LoadDatabase -- %s was not read whole (%s); kept as %s", shown.c_str(),
                  what.c_str(), copy.c_str());
    m_prompter.MessageBoxUtf8(PathMessage(IDS_STORE_NOT_WHOLE, {{shown, true}, {what}, {copy, true}}), "",
                              Controls::BoxButtons::Ok, Controls::BoxIcon::Warning);
    return true;
}

bool CCorvelApp::HoldsRecordsOrNothing() {
    std::error_code error;
    const std::string path = m_store.GetPath().empty() ? GetStorePath() : m_store.GetPath();
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) return true;  // a missing or empty file: a new store
    return m_store.HoldsRecords();
}

void CCorvelApp::CheckStoreFolder() {
    const std::string path = m_store.GetPath().empty() ? GetStorePath() : m_store.GetPath();
    const std::string folder = FolderOf(path);
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return;
    const std::string reason = std::strerror(errno);
    Ravik2::Trace("CCorvelApp::LoadDatabase -- %s cannot be written: %s", folder.c_str(), reason.c_str());
    m_prompter.MessageBoxUtf8(PathMessage(IDS_FOLDER_NOT_WRITABLE, {{folder, true}, {reason}}), "",
                              Controls::BoxButtons::Ok, Controls::BoxIcon::Warning);
}

bool CCorvelApp::SaveDatabase() {
    return Save(!m_ending);
}

bool CCorvelApp::Save(bool report) {
    if (!m_loaded) return false;
    if (m_store.Save()) {
        m_saveFailed = false;
        ReportOutsideChange();
        return true;
    }
    const std::string shown = m_store.GetPath().empty() ? GetStorePath() : m_store.GetPath();
    const std::string reason = m_store.GetLastError();
    Ravik2::Trace("CCorvelApp::SaveDatabase -- fail to save %s: %s", shown.c_str(), reason.c_str());
    m_saveFailed = report;
    if (report) ReportFailedSave(shown, reason);
    return false;
}

void CCorvelApp::ReportFailedSave(const std::string& path, const std::string& reason) {
    m_prompter.MessageBoxUtf8(PathMessage(IDS_STORE_NOT_SAVED, {{path, true}, {reason}}), "",
                              Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
}

std::string CCorvelApp::RuntimeFolderProblem(const std::string& folder) {
    // Another user who may write in the folder could hold or remove the lock: the folder must
    // be the user's own and closed to others' writes (a link to one is not taken).
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return GetResourceString(IDS_RUNTIME_NOT_FOLDER);
    if (info.st_uid != geteuid()) return GetResourceString(IDS_RUNTIME_NOT_OURS);
    if ((info.st_mode & 022) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return FormatResourceString(IDS_RUNTIME_OPEN, {mode});
    }
    return {};
}

CFileLock::Result CCorvelApp::TakeInstanceLock() {
    const std::string folder = LockDirectory();
    const std::string problem = RuntimeFolderProblem(folder);
    if (!problem.empty()) {
        Ravik2::Trace("CCorvelApp -- the runtime folder %s is refused: %s", folder.c_str(), problem.c_str());
        m_prompter.MessageBoxUtf8(PathMessage(IDS_RUNTIME_REFUSED, {{folder, true}, {problem}}),
                                  kInstanceCaption, Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
        return CFileLock::Result::Failed;
    }
    const std::string path = folder + "/" + kLockName;
    const CFileLock::Result result = m_instanceLock.Take(path, 0600);
    if (result == CFileLock::Result::Failed) ReportLockFailure(path, m_instanceLock.Error());
    return result;
}

void CCorvelApp::ReportLockFailure(const std::string& path, int error) {
    const std::string reason = std::strerror(error);
    Ravik2::Trace("CCorvelApp -- cannot use the instance lock %s: %s", path.c_str(), reason.c_str());
    m_prompter.MessageBoxUtf8(PathMessage(IDS_LOCK_FAILED, {{path, true}, {reason}}), kInstanceCaption,
                              Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
}

void CCorvelApp::ReleaseInstanceLock() {
    m_store.ReleaseFile();
    m_storeLock.Release();
    m_instanceLock.Release();
}
