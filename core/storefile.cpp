// The store file LPDB.txt: its load (the text read by core/storeparse.cpp, then the badge-name
// and group entries) and the save through a temporary file renamed over the old one; and the
// public CCache operations of loading and saving. The file form itself is in core/storetext.cpp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/filewriter.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/storestate.h"

namespace Ravik2::store {

bool StoreState::Fail(std::string reason) {
    lastError = std::move(reason);
    Trace("CCache -- %s\n", lastError.c_str());
    return false;
}

// ---- File form -----------------------------------------------------------------------------

bool StoreState::ReadFile() {
    const auto started = std::chrono::steady_clock::now();
    loadFailed = false;
    loadNotes = LoadNotes();
    loadDamage = StoreLoadDamage();
    loadRefusal.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    seen = FileSeen();
    seen.known = true;
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;  // no store yet: an empty one
        const std::string reason = std::strerror(errno);
        loadFailed = true;
        return Fail("cannot open " + path + ": " + reason);
    }
    // Read the whole file into one buffer, sized by the file (one byte more, to see its end
    // without growing), grown when the file turns out longer.
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    if (stated) seen = SeenOf(st);
    size_t capacity = (stated && st.st_size > 0) ? static_cast<size_t>(st.st_size) + 1 : 1 << 16;
    FileText data(capacity);
    size_t size = 0;
    for (;;) {
        if (size == capacity && data.Data()) {
            FileText larger(capacity * 2);
            if (larger.Data()) std::memcpy(larger.Data(), data.Data(), size);
            data = std::move(larger);
            capacity *= 2;
        }
        if (!data.Data()) errno = ENOMEM;
        const ssize_t n = data.Data() ? ::read(fd, data.Data() + size, capacity - size) : -1;
        if (n > 0) {
            size += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const std::string reason = std::strerror(errno);
            ::close(fd);
            loadFailed = true;
            return Fail("cannot read " + path + ": " + reason);
        }
    }
    ::close(fd);

    loading = true;
    const bool wasEmpty = order.empty();
    neuronLowBitsBuilt = false;  // rebuilt from the records at its next use
    neuronLowBits.clear();
    // A byte-order mark some editors put in front is no part of the first record's id.
    const size_t mark = size >= 3 && std::memcmp(data.Data(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    ParseText(data.Data() + mark, size - mark);
    fileTexts.push_back(std::move(data));
    if (loadNotes.whole) {
        for (const LoadNotes::Lacking& lacking : loadNotes.lacking) {
            if (lacking.fields & LoadNotes::kProgramId) Get(*lacking.record, programIdKey);
            if (lacking.fields & LoadNotes::kName) Get(*lacking.record, nameKey);
        }
        // The names noted are the loaded text's own.
        EnterBadgeNames(loadNotes.badgeNames, true);
    } else {
        IndexBadgeNames();
    }
    loading = false;
    ForgetNameLists();
    if (!loadRefusal.empty()) {
        // Refused: what was read goes again, so a store that was empty stays empty.
        loadNotes = LoadNotes();
        if (wasEmpty) {
            std::vector<std::string> ids;
            for (const CCacheRecord* record : Records()) ids.push_back(record->idText);
            for (const std::string& id : ids) RemoveRecord(id);
        }
        loadFailed = true;
        return Fail(loadRefusal);
    }
    ReleaseOlderTexts();
    // Without its "System" record the store would start with the default passwords: told.
    loadDamage.noSystem = !Records().empty() && !Find(kSystemIdText);

    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (ms.count() != 0) Trace("Database loaded in %u ms\n", static_cast<unsigned>(ms.count()));
    return true;
}

void StoreState::IndexBadgeNames() {
    std::vector<LoadNotes::Named> named;
    const std::vector<CCacheRecord*>& records = Records();
    for (size_t i = 0; i < records.size(); ++i) {
        CCacheRecord* record = records[i];
        if (Get(*record, programIdKey) != RecordType::Badge) continue;
        const std::string_view name = Get(*record, nameKey);
        if (!name.empty()) named.push_back({name, NoCaseIndex::Hash(name), record->id});
    }
    EnterBadgeNames(named, false);
}

void StoreState::EnterBadgeNames(const std::vector<LoadNotes::Named>& named, bool loadedText) {
    // In record order: a later badge takes a name two bear.
    for (const LoadNotes::Named& entry : named) {
        if (loadedText)
            badgeNames.Defer(entry.name, entry.hash, entry.id, true);
        else
            badgeNames.Set(entry.name, entry.hash, entry.id);
    }
}

void StoreState::EnterGroupMembers() {
    // Whether each group named is a record, asked once per group: a large site names few
    // groups many times. The member lists last found are kept at hand by group id.
    std::unordered_map<uint32_t, CDWordArray*> members;
    struct Recent {
        uint32_t group = 0;
        CDWordArray* list = nullptr;
    } recent[256];
    const auto enter = [&](uint32_t group, uint32_t member) {
        Recent& near = recent[group & 255];
        if (near.list && near.group == group) return near.list->push_back(member);
        const auto [it, isNew] = members.try_emplace(group, nullptr);
        if (isNew && Find(group)) it->second = &groups[group];
        if (it->second) {
            near = {group, it->second};
            it->second->push_back(member);
        }
    };
    if (loadNotes.whole) {
        for (const LoadNotes::Lacking& lacking : loadNotes.lacking)
            if (lacking.fields & LoadNotes::kGroups) Get(*lacking.record, groupsKey);
        for (const LoadNotes::GroupList& list : loadNotes.groupLists)
            ForEachListId(list.groups, [&](uint32_t group) { enter(group, list.id); });
    } else {
        const std::vector<CCacheRecord*>& records = Records();
        for (size_t i = 0; i < records.size(); ++i) {
            CCacheRecord* record = records[i];
            ForEachListId(Get(*record, groupsKey), [&](uint32_t group) { enter(group, record->id); });
        }
    }
    loadNotes = LoadNotes();
}

StoreState::FileSeen StoreState::SeenOf(const struct stat& info) {
    FileSeen seen;
    seen.known = seen.exists = true;
    seen.device = info.st_dev;
    seen.inode = info.st_ino;
    seen.size = info.st_size;
    seen.modified = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    return seen;
}

void StoreState::KeepOutsideChange(const std::string& target) {
    outsideChange.clear();
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (!seen.known || (exists ? seen == SeenOf(info) : !seen.exists)) return;
    if (!exists) return;  // removed by another program: the save makes it again
    // A second name for the other version (no copy); a copy where links cannot be made.
    std::string kept = NextFreeName(target + ".other");
    std::string reason;
    if (::link(target.c_str(), kept.c_str()) != 0) {
        std::ifstream in(target, std::ios::binary);
        std::ostringstream bytes;
        if (!in.is_open() || !(bytes << in.rdbuf()) ||
            !WriteFileAtomically(kept, std::move(bytes).str(), reason, {.replace = false}))
            kept.clear();
    }
    outsideChange =
        kept.empty() ? target + " (" + (reason.empty() ? std::strerror(errno) : reason) + ")" : kept;
    Trace("CCache -- %s was changed by another program since it was last read or written; %s\n",
          target.c_str(),
          kept.empty() ? "its version could not be kept" : ("its version is kept as " + kept).c_str());
}

// Writes the store through the one file writer (a temporary file beside the file a symbolic
// link names, synced, renamed over it), so the old file stays whole until the new one is
// complete. Another program's version of the file is kept first; the new file takes the
// store's file lock when the program holds one.
bool StoreState::WriteText(const std::string& path, const std::string& data, std::string& reasonOut) {
    CFileWriter writer;
    const bool own = path == this->path;
    const bool lockIt = holdFileLock && own;
    const bool opened = writer.Open(path, {.holdLock = lockIt});
    if (opened && own) KeepOutsideChange(writer.Target());
    const bool written = opened && writer.Write(data);
    if (!written || !writer.Commit()) {
        reasonOut = writer.Reason();
        Trace("%s", written ? "Cannot store database file (#2).\n" : "Cannot store database file (#1).\n");
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (lock.IsLocked()) Fail(reasonOut);
        return false;
    }
    if (path != this->path) return true;
    struct stat info {};
    if (::stat(writer.Target().c_str(), &info) == 0) seen = SeenOf(info);
    if (lockIt) {
        if (fileLock >= 0) ::close(fileLock);
        fileLock = writer.TakeFd();
    }
    return true;
}

}  // namespace Ravik2::store

using namespace Ravik2;
using namespace Ravik2::store;

bool CCache::Load(const std::string& path) {
    CACHE_GUARD(false);
    SetFileName(path);
    const bool read = m_impl->ReadFile();
    m_impl->EnterGroupMembers();
    return read;
}

bool CCache::Save() {
    // The snapshot is taken while no other write runs, so it is the latest one written.
    std::lock_guard<std::mutex> saving(m_impl->saveMutex);
    CStoreSnapshot snapshot;
    std::string reason;
    return TakeSnapshot(snapshot) && WriteLocked(snapshot, reason);
}

void CCache::SetFileName(const std::string& name) {
    CACHE_GUARD();
    if (name == "LPDB.txt") {
        // An unreadable current directory leaves the name relative (never "/LPDB.txt").
        const std::string current = CDirectoryWrapper::GetCurrentDirectory();
        m_impl->directory = current.empty() ? std::string() : current + "/";
        m_impl->path = m_impl->directory + name;
    } else {
        m_impl->path = name;
    }
}

bool CCache::ReadFile() {
    CACHE_GUARD(false);
    const bool read = m_impl->ReadFile();
    m_impl->loadNotes = Impl::LoadNotes();
    return read;
}

bool CCache::WriteFile() {
    return Save();
}

bool CCache::Serialize(std::string& out) {
    CACHE_GUARD(false);
    m_impl->Serialize(out);
    return true;
}

bool CCache::HoldsRecords() {
    CACHE_GUARD(false);
    return !m_impl->Records().empty();
}

bool CCache::Dump(std::FILE* stream) {
    std::string text;
    if (!Serialize(text)) return false;
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

const std::string& CCache::GetPath() const {
    return m_impl->path;
}

const std::string& CCache::GetDirectory() const {
    return m_impl->directory;
}

bool CCache::LoadFailed() const {
    return m_impl->loadFailed;
}

const StoreLoadDamage& CCache::GetLoadDamage() const {
    return m_impl->loadDamage;
}

bool CCache::KeepLoadedFile(std::string& copy, std::string& reason) {
    const std::string target = LinkTarget(GetPath());
    std::ifstream in(target, std::ios::binary);
    std::ostringstream bytes;
    if (!in.is_open() || !(bytes << in.rdbuf())) {
        copy = target + ".bak";
        reason = "cannot read " + target + ": " + std::strerror(errno);
        return false;
    }
    // An earlier copy is never written over: it may be the only one of lines an earlier load
    // left out. The copy takes the next free number.
    copy = NextFreeName(target + ".bak");
    return WriteFileAtomically(copy, std::move(bytes).str(), reason, {.replace = false});
}

CFileLock::Result CCache::HoldFile(int& error) {
    std::lock_guard<std::mutex> saving(m_impl->saveMutex);
    const std::string target = LinkTarget(GetPath());
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    m_impl->holdFileLock = true;
    if (fd < 0) {
        error = errno;
        // No file yet: the first save's file takes the lock.
        return error == ENOENT ? CFileLock::Result::Owned : CFileLock::Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        ::close(fd);
        m_impl->holdFileLock = false;
        return error == EWOULDBLOCK ? CFileLock::Result::Held : CFileLock::Result::Failed;
    }
    if (m_impl->fileLock >= 0) ::close(m_impl->fileLock);
    m_impl->fileLock = fd;
    return CFileLock::Result::Owned;
}

void CCache::ReleaseFile() {
    std::lock_guard<std::mutex> saving(m_impl->saveMutex);
    m_impl->holdFileLock = false;
    if (m_impl->fileLock >= 0) ::close(m_impl->fileLock);
    m_impl->fileLock = -1;
}

std::string CCache::TakeOutsideChange() {
    std::lock_guard<std::mutex> saving(m_impl->saveMutex);
    return std::exchange(m_impl->outsideChange, std::string());
}

std::string CCache::GetLastError() const {
    CACHE_GUARD("the store lock was not had");
    return m_impl->lastError;
}
