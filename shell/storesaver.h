#pragma once
// Keeps the store file in step with the session: soon after a committed change (a burst of
// changes folded into one write), and for the changes devices cause (a badge seen, a sync) at
// most once per device interval or with the next committed change. It reads the store's change
// count on this object's thread (the user-interface thread); a worker takes the snapshot (the
// only part that holds the store's lock) and writes it atomically; one write at a time. A failed write is
// logged and reported once while writes keep failing for the same reason, and tried again on its own
// every retry interval (and with the next change) until one succeeds: an edit made while the disk was
// full reaches the file as soon as the disk takes it, without waiting for another edit, also while
// the message of the failure is still open.
//
// States: idle -> (change due) writing: snapshot, file -> (finished: ok) idle
//                                                  -> (finished: failed) reporting -> retrying
//         retrying -> (retry interval over, or change due) writing
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "core/cache.h"

class CStoreSaver : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    struct Timing {
        std::chrono::milliseconds poll{100};      // how often the change count is read
        std::chrono::milliseconds quiet{200};     // a burst has ended after this long without change
        std::chrono::milliseconds longest{600};   // a committed change waits at most this long
        std::chrono::milliseconds device{30000};  // changes devices cause wait at most this long
        std::chrono::milliseconds retry{5000};    // a failed write is tried again after this long
        Clock clock = std::chrono::steady_clock::now;
    };
    // A failed write: the store's path and the reason.
    using Report = std::function<void(const std::string& path, const std::string& reason)>;
    struct Result {
        bool ok = false;
        bool taken = false;  // the snapshot was taken (changes holds its count)
        CStoreChanges changes;
        std::string path;
        std::string reason;
    };

    CStoreSaver(CCache& store, Report report, Timing timing, QObject* parent = nullptr);
    // Waits for a write under way.
    ~CStoreSaver() override;

    // From now on the changes are written; those made before count as on disk.
    void Start();
    // Stops reading the change count and waits for a write under way (a failure it ends with is
    // not reported: the caller saves next and tells its own).
    void Stop();
    // Reads the change count and starts a write when one is due; the timer calls it.
    void Tick();

    // For tests: the writes begun.
    int GetWriteCount() const { return m_writes; }

signals:
    // A write has ended (on this object's thread).
    void Written(bool ok);

private:
    // Whether the changes seen are due to be written at the time.
    bool Due(std::chrono::steady_clock::time_point now) const;
    void StartWrite(std::chrono::steady_clock::time_point now);
    void OnFinished();

    CCache& m_store;
    Report m_report;
    Timing m_timing;
    QTimer m_timer;
    QFutureWatcher<Result> m_watcher;
    CStoreChanges m_seen;     // the count at the last tick
    CStoreChanges m_written;  // the count the last write held (the store as loaded at first)
    std::chrono::steady_clock::time_point m_lastChange;    // the last committed change seen
    std::chrono::steady_clock::time_point m_firstPending;  // the first committed change not written
    std::chrono::steady_clock::time_point m_lastWrite;     // the last write begun (or the start)
    int m_writes = 0;
    std::string m_failure;     // the reason last told, until a write succeeds
    bool m_retrying = false;   // the last write failed: the store is written again at the retry time
    bool m_writing = false;    // a write was begun and its end not yet seen here
    bool m_reporting = false;  // the message of a failed write is open
    bool m_stopped = true;
};
