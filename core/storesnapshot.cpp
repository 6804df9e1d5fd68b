// Saving while the session goes on: the count of the store's changes by their cause, the
// snapshot of the file form taken under the lock, and its write on any thread.
#include <mutex>
#include <string>

#include "core/cache.h"
#include "core/lock.h"
#include "core/storestate.h"

namespace {
// Whether the calling thread's changes are caused by devices (DeviceChangeScope).
thread_local bool t_deviceThread = false;
}  // namespace

void CCache::Impl::Changed() {
    (t_deviceThread ? deviceChanges : committedChanges).fetch_add(1, std::memory_order_relaxed);
}

CCache::DeviceChangeScope::DeviceChangeScope() : m_previous(t_deviceThread) {
    t_deviceThread = true;
}

CCache::DeviceChangeScope::~DeviceChangeScope() {
    t_deviceThread = m_previous;
}

CStoreChanges CCache::GetChangeCount() const {
    return {m_impl->committedChanges.load(std::memory_order_relaxed),
            m_impl->deviceChanges.load(std::memory_order_relaxed)};
}

bool CCache::TakeSnapshot(CStoreSnapshot& out) {
    CACHE_GUARD(false);
    Impl& s = *m_impl;
    if (s.loadFailed) return s.Fail("the store was not loaded from " + s.path + "; not saving over it");
    if (s.path.empty()) return s.Fail("the store has no file path");
    out.path = s.path;
    out.text.clear();
    s.Serialize(out.text);
    out.sequence = ++s.snapshots;
    out.changes = GetChangeCount();
    return true;
}

bool CCache::WriteSnapshot(const CStoreSnapshot& snapshot, std::string& reason) {
    std::lock_guard<std::mutex> saving(m_impl->saveMutex);
    return WriteLocked(snapshot, reason);
}

bool CCache::WriteLocked(const CStoreSnapshot& snapshot, std::string& reason) {
    if (snapshot.sequence <= m_impl->lastWriteTried) return true;  // a later state is written
    m_impl->lastWriteTried = snapshot.sequence;
    return m_impl->WriteText(snapshot.path, snapshot.text, reason);
}
