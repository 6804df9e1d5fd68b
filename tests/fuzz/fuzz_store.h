#pragma once
// A store of the fuzz target's own that it gives back to the same state at every run: filled once
// by a builder and saved into an in-memory file; Restore makes the store afresh and loads that
// file (a load into a store adds to it and keeps each file's text). The target passes Store() to
// what it calls, as the program passes its store; a restore replaces the store, so a run takes
// it afresh and keeps nothing that refers to it past the restore. A run that restores the store
// at its end frees what it allocated unless something leaked, so libFuzzer's leak check, made
// only when a run allocated more than it freed, stays rare and cheap.
// A read that adds an empty field is no change to the store's count: such a field reads the
// same as a missing one, so a run's result does not depend on it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/cache.h"

class CFuzzStore {
public:
    // build(CCache&) fills the empty store.
    template <class Builder>
    explicit CFuzzStore(Builder build) : m_store(std::make_unique<CCache>()) {
        build(*m_store);
        std::string text;
        m_store->Serialize(text);
        const int fd = ::memfd_create("fuzz-store", 0);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            std::abort();
        m_path = "/proc/self/fd/" + std::to_string(fd);
        Restore();
    }
    CFuzzStore(const CFuzzStore&) = delete;
    CFuzzStore& operator=(const CFuzzStore&) = delete;

    CCache& Store() { return *m_store; }
    void Restore() {
        m_store.reset();
        m_store = std::make_unique<CCache>();
        if (!m_store->Load(m_path)) std::abort();
        m_changes = m_store->GetChangeCount();
    }
    // Restores the store only when a run changed it (its change count moved): a run that only
    // read it leaves the store as made, and the next run saves the load.
    void RestoreIfChanged() {
        if (!(m_store->GetChangeCount() == m_changes)) Restore();
    }

private:
    std::unique_ptr<CCache> m_store;
    std::string m_path;
    CStoreChanges m_changes;
};
