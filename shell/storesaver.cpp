#include "shell/storesaver.h"

#include <QtConcurrent/QtConcurrentRun>
#include <utility>

#include "core/log.h"

CStoreSaver::CStoreSaver(CCache& store, Report report, Timing timing, QObject* parent)
    : QObject(parent), m_store(store), m_report(std::move(report)), m_timing(std::move(timing)) {
    m_timer.setInterval(m_timing.poll);
    connect(&m_timer, &QTimer::timeout, this, &CStoreSaver::Tick);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &CStoreSaver::OnFinished);
}

CStoreSaver::~CStoreSaver() {
    Stop();
}

void CStoreSaver::Start() {
    m_stopped = false;
    m_retrying = false;
    m_seen = m_written = m_store.GetChangeCount();
    m_lastChange = m_firstPending = m_lastWrite = m_timing.clock();
    m_timer.start();
}

void CStoreSaver::Stop() {
    m_stopped = true;
    m_timer.stop();
    m_watcher.waitForFinished();
}

void CStoreSaver::Tick() {
    // The message of a failed write may be open: the writes go on behind it (its nested loop
    // runs this timer), so an edit reaches the file as soon as the disk takes it.
    if (m_stopped || m_writing) return;
    const auto now = m_timing.clock();
    const CStoreChanges changes = m_store.GetChangeCount();
    if (changes.committed != m_seen.committed) {
        if (m_seen.committed == m_written.committed) m_firstPending = now;
        m_lastChange = now;
    }
    m_seen = changes;
    if (Due(now)) StartWrite(now);
}

bool CStoreSaver::Due(std::chrono::steady_clock::time_point now) const {
    if (m_retrying && now - m_lastWrite >= m_timing.retry) return true;
    if (m_seen.committed != m_written.committed)
        return now - m_lastChange >= m_timing.quiet || now - m_firstPending >= m_timing.longest;
    return m_seen.device != m_written.device && now - m_lastWrite >= m_timing.device;
}

void CStoreSaver::StartWrite(std::chrono::steady_clock::time_point now) {
    m_lastWrite = now;
    ++m_writes;
    m_writing = true;
    // The snapshot too is taken on the worker: the store's lock is held there while the file
    // form is made, so this thread waits only when it uses the store in that time.
    m_watcher.setFuture(QtConcurrent::run([&store = m_store] {
        Result result;
        CStoreSnapshot snapshot;
        if (!store.TakeSnapshot(snapshot)) {
            result.reason = store.GetLastError();
            return result;
        }
        result.taken = true;
        result.changes = snapshot.changes;
        result.path = snapshot.path;
        result.ok = store.WriteSnapshot(snapshot, result.reason);
        return result;
    }));
}

void CStoreSaver::OnFinished() {
    m_writing = false;
    const Result result = m_watcher.result();
    // What the write held counts as seen: a change after it is due by the usual rules. A failed
    // write is tried again at the retry time whatever comes (each write takes the whole store).
    m_written = result.taken ? result.changes : m_seen;
    m_retrying = !result.ok;
    if (result.ok) {
        m_failure.clear();
    } else if (result.reason != m_failure && !m_stopped) {
        // Logged and told once while the writes keep failing for the same reason (a full disk
        // is not told at every retry); after the stop the program's last save tells its own.
        Ravik2::Trace("CStoreSaver -- fail to save %s: %s", result.path.c_str(), result.reason.c_str());
        // One message at a time: a write that fails for another reason while it is open is
        // logged, and told once the message is closed should the writes still fail so.
        if (!m_reporting) {
            m_failure = result.reason;
            if (m_report) {
                m_reporting = true;
                m_report(result.path, result.reason);
                m_reporting = false;
            }
        }
    }
    emit Written(result.ok);
}
