#include "shell/corvelapp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/prompter.h"
#include "core/cache.h"
#include "core/cp1252.h"
#include "core/log.h"
#include "core/texts.h"
#include "shell/shelltext.h"

namespace {

constexpr char kDefaultStore[] = "LPDB.txt";
constexpr char kLockName[] = "GlobalMutex";
constexpr char kInstanceCaption[] = "Ravik Local Processing";

// A path (the file system's bytes, UTF-8) in a Windows-1252 message, as far as it can be.
std::string PathText(const std::string& path) {
    std::string text;
    return Ravik2::Utf8ToCp1252(path, text) ? text : path;
}

// SIGTERM and SIGHUP while the sheet runs: the handler only writes a byte into a socket pair,
// whose reading end the user-interface thread watches.
int g_signalPair[2] = {-1, -1};

void OnTerminateSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPair[1], &byte, 1);
    errno = saved;
}

}  // namespace

// Installs the handlers for its lifetime and calls back on the user-interface thread.
class CTerminateSignals {
public:
    explicit CTerminateSignals(std::function<void()> onSignal) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPair) != 0) {
            Ravik2::Trace("CCorvelApp -- no signal pair: %s", std::strerror(errno));
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(g_signalPair[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [onSignal = std::move(onSignal)] {
            char bytes[16];
            while (read(g_signalPair[0], bytes, sizeof bytes) > 0) {
            }
            onSignal();
        });
        struct sigaction action {};
        action.sa_handler = OnTerminateSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &m_oldTerm);
        sigaction(SIGHUP, &action, &m_oldHup);
        m_installed = true;
    }
    ~CTerminateSignals() {
        if (!m_installed) return;
        sigaction(SIGTERM, &m_oldTerm, nullptr);
        sigaction(SIGHUP, &m_oldHup, nullptr);
        m_notifier.reset();
        close(g_signalPair[0]);
        close(g_signalPair[1]);
        g_signalPair[0] = g_signalPair[1] = -1;
    }
    CTerminateSignals(const CTerminateSignals&) = delete;
    CTerminateSignals& operator=(const CTerminateSignals&) = delete;

private:
    bool m_installed = false;
    struct sigaction m_oldTerm {};
    struct sigaction m_oldHup {};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

CCorvelApp::CCorvelApp(CCache& store, RavikNG::CReaderManager& manager, Controls::IShellPrompter& prompter,
                       std::string storePath)
    : m_store(store), m_manager(manager), m_prompter(prompter), m_storePath(std::move(storePath)) {}

CCorvelApp::~CCorvelApp() {
    m_sheet.reset();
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
    return runtime && *runtime ? runtime : "/tmp";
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
    switch (TakeInstanceLock()) {
        case LockResult::Held:
            m_prompter.MessageBox(GetResourceString(IDS_ONE_INSTANCE), kInstanceCaption,
                                  Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
            m_sheet.reset();
            return;
        case LockResult::Failed:
            m_sheet.reset();
            return;
        case LockResult::Owned:
            break;
    }
    {
        // The desktop logging out (or a kill) ends the sheet as its close button would, but
        // without asking the pages.
        CTerminateSignals terminateSignals([this] {
            if (m_sheet) m_sheet->EndDialog(0);
        });
        m_sheet->DoModal();
        m_sheet.reset();
    }
}

int CCorvelApp::ExitInstance() {
    // Saved before the lock goes, so a new instance never loads the file before this last save.
    const bool saved = !m_loaded || SaveDatabase();
    ReleaseInstanceLock();
    return saved ? 0 : 1;
}

bool CCorvelApp::LoadDatabase() {
    const std::string path = GetStorePath();
    if (m_store.Load(path)) {
        m_loaded = true;
        return true;
    }
    const std::string shown = m_store.GetPath().empty() ? path : m_store.GetPath();
    const std::string reason = m_store.GetLastError();
    Ravik2::Trace("CCorvelApp::LoadDatabase -- fail to load %s: %s", shown.c_str(), reason.c_str());
    m_prompter.MessageBox(FormatResourceString(IDS_STORE_NOT_READ, {PathText(shown), reason}), "",
                          Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
    return false;
}

bool CCorvelApp::SaveDatabase() {
    if (!m_loaded) return false;
    if (m_store.Save(GetStorePath())) {
        m_saveFailed = false;
        return true;
    }
    const std::string shown = m_store.GetPath().empty() ? GetStorePath() : m_store.GetPath();
    const std::string reason = m_store.GetLastError();
    Ravik2::Trace("CCorvelApp::SaveDatabase -- fail to save %s: %s", shown.c_str(), reason.c_str());
    // One message for a failure that repeats (the sheet and the exit both save).
    if (!m_saveFailed)
        m_prompter.MessageBox(FormatResourceString(IDS_STORE_NOT_SAVED, {PathText(shown), reason}), "",
                              Controls::BoxButtons::Ok, Controls::BoxIcon::Error);
    m_saveFailed = true;
    return false;
}

CCorvelApp::LockResult CCorvelApp::TakeInstanceLock() {
    const std::string path = LockDirectory() + "/" + kLockName;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "corvel: cannot open the instance lock %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return LockResult::Failed;
    }
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return LockResult::Held;
        std::fprintf(stderr, "corvel: cannot lock the instance lock %s: %s\n", path.c_str(),
                     std::strerror(error));
        return LockResult::Failed;
    }
    m_lockFd = fd;
    return LockResult::Owned;
}

void CCorvelApp::ReleaseInstanceLock() {
    if (m_lockFd < 0) return;
    close(m_lockFd);
    m_lockFd = -1;
}
