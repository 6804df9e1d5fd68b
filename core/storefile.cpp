// The store file LPDB.txt: reading a file text into the records (values refer to the text,
// escapes read in place) and the save through a temporary file renamed over the old one; and
// the public CCache operations of loading and saving. The file form itself is in
// core/storetext.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/lock.h"
#include "core/log.h"
#include "core/storestate.h"

namespace Ravik2::store {

namespace {

// In place, the escapes "\n" of a loaded value become line feeds, left to right. The new
// length; newline tells whether a line feed resulted.
size_t UnescapeInPlace(char* text, size_t size, bool& newline) {
    newline = false;
    char* read = static_cast<char*>(std::memchr(text, '\\', size));
    if (!read) return size;
    char* const end = text + size;
    char* write = read;
    while (read < end) {
        if (read[0] == '\\' && read + 1 < end && read[1] == 'n') {
            *write++ = '\n';
            read += 2;
            newline = true;
        } else {
            *write++ = *read++;
        }
    }
    return static_cast<size_t>(write - text);
}

// The number of records of a file text, estimated from the record heads of its first 64 KiB,
// so the indices are sized once rather than grown (each growth moves every entry). At most
// one per 16 bytes: a file of tiny records at its start and long values after them does not
// size the indices far beyond the file.
size_t EstimateRecords(const char* text, size_t size) {
    const size_t sample = std::min<size_t>(size, size_t{1} << 16);
    size_t heads = 0;
    for (size_t i = 0; i < sample; ++i)
        if (text[i] == '[' && (i == 0 || text[i - 1] == '\n')) ++heads;
    return sample == 0 ? 0 : std::min(heads * (size / sample) + heads, size / 16);
}

// A record's entry in the record index, made a little after its head is read (at the next
// head): the slot it goes to is fetched meanwhile, while the record's other lines are read,
// where a large index would otherwise make every entry wait for memory.
class DeferredRecord {
public:
    explicit DeferredRecord(StoreState& store) : m_store(store) {}
    // A record that no other record's id text names (it is not looked up before Flush).
    void Record(CCacheRecord* record) {
        m_record = record;
        m_recordHash = m_store.recordIndex.Hash(record->idText);
        m_store.recordIndex.Prefetch(m_recordHash);
    }
    void Flush() {
        if (m_record) {
            bool isNew;
            m_store.recordIndex.Insert(m_record->idText, m_recordHash, isNew, [] { return nullptr; }) =
                m_record;
            m_record = nullptr;
        }
    }

private:
    StoreState& m_store;
    CCacheRecord* m_record = nullptr;
    uint32_t m_recordHash = 0;
};

}  // namespace

bool StoreState::Fail(std::string reason) {
    lastError = std::move(reason);
    Trace("CCache -- %s\n", lastError.c_str());
    return false;
}

// ---- File form -----------------------------------------------------------------------------

// Reads the lines of a file text into the store. The text is kept by the store: values refer
// to it, so it is changed in place where an escape shortens a value.
void StoreState::ParseText(char* text, size_t size) {
    const size_t expected = EstimateRecords(text, size);
    recordIndex.Reserve(expected);
    order.reserve(order.size() + expected);
    CCacheRecord* current = nullptr;
    int heads = 0;
    DeferredRecord deferred(*this);

    // While every head so far came after the one before (a saved file, loaded into an empty
    // store), a head names a new record and the order needs no sorting.
    bool ascending = order.empty();
    int currentAtoI = 0;        // the current record's id text read as atoi does
    size_t lastFieldCount = 0;  // fields of the record before (the next is likely alike)
    // The keys last seen, by their first sixteen bytes and length: a file repeats few keys.
    struct SeenKey {
        uint64_t head = 0;
        uint64_t tail = 0;
        size_t size = ~size_t{0};
        const KeyName* key = nullptr;
    } seen[64];
    // Bytes 8 * word .. 8 * word + 7 of the key (those past its end as 0).
    const auto word = [&](std::string_view key, size_t word) -> uint64_t {
        const size_t from = 8 * word;
        if (key.size() <= from) return 0;
        uint64_t bytes = 0;
        if (key.data() + from + 8 <= text + size)
            bytes = LoadWord(key.data() + from);
        else
            std::memcpy(&bytes, key.data() + from, std::min<size_t>(key.size() - from, 8));
        if (key.size() - from < 8) bytes &= (uint64_t{1} << (8 * (key.size() - from))) - 1;
        return bytes;
    };
    // The noted fields of the record being read (a later line of a key replaces its value).
    LoadNotes& notes = loadNotes;
    notes = LoadNotes();
    struct Noted {
        std::string_view programId, name, groups;
        uint8_t fields = 0;
    } noted;
    const KeyName* const programIdFold = programIdKey->fold;
    const KeyName* const nameFold = nameKey->fold;
    const KeyName* const groupsFold = groupsKey->fold;
    // Neuron values enter their index in the order of their lines (a later record takes a
    // Neuron two bear); kept: the value is the text's own and stays as it is.
    const auto deferNeuron = [&](std::string_view value, uint32_t id, bool kept) {
        if (value != kNoNeuron) neurons.Defer(value, NoCaseIndex::Hash(value), id, kept);
    };
    const auto finishRecord = [&] {
        if (!current || !ascending) return;
        const bool badge = (noted.fields & LoadNotes::kProgramId) && noted.programId == RecordType::Badge;
        uint8_t lacks = static_cast<uint8_t>(
            ~noted.fields & (LoadNotes::kProgramId | LoadNotes::kGroups | (badge ? LoadNotes::kName : 0)));
        if (lacks) notes.lacking.push_back({current, lacks});
        if (badge && !noted.name.empty())
            notes.badgeNames.push_back({noted.name, NoCaseIndex::Hash(noted.name), current->id});
        if (!noted.groups.empty()) notes.groupLists.push_back({current->id, noted.groups});
        noted = Noted();
    };
    const auto intern = [&](std::string_view key) {
        const uint64_t head = word(key, 0);
        const uint64_t tail = word(key, 1);
        SeenKey& entry = seen[((head * 0x9E3779B97F4A7C15ull) >> 58) ^ (key.size() & 63)];
        if (entry.size == key.size() && entry.head == head && entry.tail == tail &&
            (key.size() <= 16 ||
             std::memcmp(key.data() + 16, entry.key->text.data() + 16, key.size() - 16) == 0))
            return entry.key;
        entry = {head, tail, key.size(), Intern(key)};
        return entry.key;
    };
    // The first backslash from where values were last looked at: values before it hold no
    // escape, so the text is searched for them once rather than value by value.
    const char* escape = text;
    const bool firstSlaves = slaves.empty();
    std::unordered_set<uint32_t> slavesSeen;
    for (size_t start = 0; start < size;) {
        char* const line = text + start;
        const auto* lineFeed = static_cast<const char*>(std::memchr(line, '\n', size - start));
        size_t length = lineFeed ? static_cast<size_t>(lineFeed - line) : size - start;
        start += lineFeed ? length + 1 : length;
        if (length != 0 && line[length - 1] == '\r') --length;
        if (length == 0 || line[0] == ';') continue;
        if (line[0] == '[') {
            const auto* close = static_cast<const char*>(std::memchr(line + 1, ']', length - 1));
            if (!close) continue;
            deferred.Flush();
            finishRecord();
            if (current) lastFieldCount = current->fields.size();
            const std::string_view idText(line + 1, static_cast<size_t>(close - line - 1));
            bool isNew = true;
            ascending = ascending && (!current || std::string_view(current->idText) < idText);
            bool plain = false;
            if (ascending)
                deferred.Record(current = Allocate(idText, &plain));
            else
                current = FindOrCreate(idText, isNew, &plain);
            if (isNew) {
                // Room for as many fields as the record before: records of a kind come
                // together and are alike, and a saved record already holds the fields the
                // load adds ("Groups", "ProgramId", a badge's "Name").
                if (lastFieldCount != 0) current->fields.Lend(LendFields(lastFieldCount), lastFieldCount);
            }
            currentAtoI = plain ? static_cast<int>(current->id) : AtoI32(current->idText.c_str());
            if (++heads % 100 == 99) Trace("%d records were loaded\n", heads + 1);
            continue;
        }
        // Keys are short: a plain search finds the '=' sooner than a call would.
        const char* eq = line;
        while (eq < line + length && *eq != '=') ++eq;
        if (eq == line + length || !current) continue;
        const std::string_view key(line, static_cast<size_t>(eq - line));
        char* const value = line + (eq - line) + 1;
        const size_t valueSize = length - key.size() - 1;
        const std::string_view raw(value, valueSize);
        if (escape && escape < value)
            escape = static_cast<const char*>(std::memchr(value, '\\', size - (value - text)));
        const bool escaped = escape && escape < value + valueSize;
        Field field{intern(key), {}};
        // The indices see the value as written (before its escapes are read).
        if (field.key == neuronKey && valueSize < 12) {
            std::string padded(raw);
            padded.insert(0, 12 - padded.size(), '0');
            deferNeuron(padded, static_cast<uint32_t>(currentAtoI), false);
            bool newline;
            padded.resize(UnescapeInPlace(padded.data(), padded.size(), newline));
            field.value.Assign(padded);
        } else {
            if (field.key == neuronKey) {
                deferNeuron(raw, static_cast<uint32_t>(currentAtoI), !escaped);
            } else if (field.key == masterIdKey && valueSize != 0) {
                const auto master = static_cast<uint32_t>(IntOf(raw));
                const auto slave = static_cast<uint32_t>(currentAtoI);
                // A slave first seen in a load that began without slaves is in no master's
                // list yet: no list need be searched for it.
                if (firstSlaves && master != 0 && slave != 0 && slavesSeen.insert(slave).second)
                    slaves[master].push_back(slave);
                else
                    AddSlave(master, slave);
            } else if (field.key == programIdKey && valueSize != 0) {
                TypeAppend(raw, *current);
            }
            bool newline = false;
            const size_t unescaped = escaped ? UnescapeInPlace(value, valueSize, newline) : valueSize;
            const std::string_view read(value, unescaped);
            field.value.Refer(read, newline);
            const KeyName* const fold = field.key->fold;
            if (fold == programIdFold) {
                noted.programId = read;
                noted.fields |= LoadNotes::kProgramId;
            } else if (fold == nameFold) {
                noted.name = read;
                noted.fields |= LoadNotes::kName;
            } else if (fold == groupsFold) {
                noted.groups = read;
                noted.fields |= LoadNotes::kGroups;
            }
        }
        // Keys in order are appended; any other is stored where it belongs (a later value of
        // a key replaces the earlier one).
        FieldList& fields = current->fields;
        if (!fields.empty() && fields.back().key->provenNext != field.key) {
            if (CompareNoCase(fields.back().key->text, field.key->text) < 0) {
                fields.back().key->provenNext = field.key;
            } else {
                Slot(*current, field.key->text, field.key) = std::move(field.value);
                continue;
            }
        }
        fields.push_back(std::move(field));
    }
    deferred.Flush();
    finishRecord();
    notes.whole = ascending;
    if (!ascending) notes = LoadNotes();
    if (ascending) orderSorted = order.size();
}

bool StoreState::ReadFile() {
    const auto started = std::chrono::steady_clock::now();
    loadFailed = false;
    loadNotes = LoadNotes();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;  // no store yet: an empty one
        const std::string reason = std::strerror(errno);
        loadFailed = true;
        return Fail("cannot open " + path + ": " + reason);
    }
    // Read the whole file into one buffer, sized by the file (one byte more, to see its end
    // without growing), grown when the file turns out longer.
    struct stat st;
    size_t capacity =
        (::fstat(fd, &st) == 0 && st.st_size > 0) ? static_cast<size_t>(st.st_size) + 1 : 1 << 16;
    // A saved store's records take about four times its text on the heap; the text comes first.
    ReserveHeap(5 * capacity);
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
    ParseText(data.Data(), size);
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

    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (ms.count() != 0) Trace("Database loaded in %u ms\n", static_cast<unsigned>(ms.count()));
    return true;
}

void StoreState::IndexBadgeNames() {
    std::vector<LoadNotes::Named> named;
    const std::vector<CCacheRecord*>& records = Records();
    for (size_t i = 0; i < records.size(); ++i) {
        FetchAhead(records, i);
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
            FetchAhead(records, i);
            CCacheRecord* record = records[i];
            ForEachListId(Get(*record, groupsKey), [&](uint32_t group) { enter(group, record->id); });
        }
    }
    loadNotes = LoadNotes();
}

namespace {

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Writes a temporary file beside the store file, syncs it and renames it over the store file,
// so the old file stays whole until the new one is complete.
bool StoreState::WriteText(const std::string& target, const std::string& data, std::string& reasonOut) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string temp = folder + "LPDB.tmp";
    if (temp == target) temp += ".tmp";

    const auto failStep = [&](const char* trace, const std::string& what) {
        const std::string reason = what + ": " + std::strerror(errno);
        reasonOut = reason;
        Trace("%s", trace);
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (lock.IsLocked()) Fail(reason);
        return false;
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failStep("Cannot store database file (#1).\n", "cannot create " + temp);
    struct stat old;
    if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    if (!WriteAll(fd, data) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        return failStep("Cannot store database file (#1).\n", "cannot write " + temp);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return failStep("Cannot store database file (#1).\n", "cannot write " + temp);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return failStep("Cannot store database file (#2).\n", "cannot replace " + target);
    }
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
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

bool CCache::Save(const std::string& /*path*/) {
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
    return Save(std::string());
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

std::string CCache::GetLastError() const {
    CACHE_GUARD("the store lock was not had");
    return m_impl->lastError;
}
