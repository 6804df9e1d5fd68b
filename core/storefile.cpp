// The store file LPDB.txt: reading a file text into the records (values refer to the text,
// escapes read in place), the file form of the whole store, and the save through a temporary
// file renamed over the old one; and the public CCache operations of loading and saving.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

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
    CCacheRecord* current = nullptr;
    int heads = 0;
    int currentAtoI = 0;        // the current record's id text read as atoi does
    size_t lastFieldCount = 0;  // fields of the record before (the next is likely alike)
    // The keys last seen, by their first eight bytes and length: a file repeats few keys.
    struct SeenKey {
        uint64_t head = 0;
        size_t size = ~size_t{0};
        const KeyName* key = nullptr;
    } seen[64];
    const auto intern = [&](std::string_view key) {
        uint64_t head = 0;
        if (key.data() + 8 <= text + size) {
            head = LoadWord(key.data());
            if (key.size() < 8) head &= (uint64_t{1} << (8 * key.size())) - 1;
        } else if (!key.empty()) {
            std::memcpy(&head, key.data(), std::min<size_t>(key.size(), 8));
        }
        SeenKey& entry = seen[((head * 0x9E3779B97F4A7C15ull) >> 58) ^ (key.size() & 63)];
        if (entry.size == key.size() && entry.head == head &&
            (key.size() <= 8 || std::memcmp(key.data() + 8, entry.key->text.data() + 8, key.size() - 8) == 0))
            return entry.key;
        entry = {head, key.size(), Intern(key)};
        return entry.key;
    };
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
            if (current) lastFieldCount = current->fields.size();
            const std::string_view idText(line + 1, static_cast<size_t>(close - line - 1));
            current = Find(idText);
            if (!current) {
                current = Create(idText);
                // Room for as many fields as the record before, and those the load adds
                // ("Groups", "ProgramId", a badge's "Name").
                current->fields.reserve(lastFieldCount + 2);
            }
            uint32_t plain = 0;
            currentAtoI = PlainDecimal(current->idText, plain) ? static_cast<int>(plain)
                                                               : AtoI32(current->idText.c_str());
            if (++heads % 100 == 99) Trace("%d records were loaded\n", heads + 1);
            continue;
        }
        const auto* eq = static_cast<const char*>(std::memchr(line, '=', length));
        if (!eq || !current) continue;
        const std::string_view key(line, static_cast<size_t>(eq - line));
        char* const value = line + (eq - line) + 1;
        const size_t valueSize = length - key.size() - 1;
        const std::string_view raw(value, valueSize);
        Field field{intern(key), {}};
        // The indices see the value as written (before its escapes are read).
        if (field.key == neuronKey && valueSize < 12) {
            std::string padded(raw);
            padded.insert(0, 12 - padded.size(), '0');
            if (padded != kNoNeuron) neurons.Set(padded, static_cast<uint32_t>(currentAtoI));
            bool newline;
            padded.resize(UnescapeInPlace(padded.data(), padded.size(), newline));
            field.value.Assign(padded);
        } else {
            if (field.key == neuronKey) {
                if (raw != kNoNeuron) neurons.Set(raw, static_cast<uint32_t>(currentAtoI));
            } else if (field.key == masterIdKey && valueSize != 0) {
                AddSlave(static_cast<uint32_t>(IntOf(raw)), static_cast<uint32_t>(currentAtoI));
            } else if (field.key == programIdKey && valueSize != 0) {
                TypeAppend(raw, *current);
            }
            bool newline;
            const size_t unescaped = UnescapeInPlace(value, valueSize, newline);
            field.value.Refer(std::string_view(value, unescaped), newline);
        }
        // Keys in order are appended; any other is stored where it belongs (a later value of
        // a key replaces the earlier one).
        std::vector<Field>& fields = current->fields;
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
}

bool StoreState::ReadFile() {
    const auto started = std::chrono::steady_clock::now();
    loadFailed = false;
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
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
            capacity *= 2;
        }
        const ssize_t n = ::read(fd, data.get() + size, capacity - size);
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
    ParseText(data.get(), size);
    fileTexts.push_back(std::move(data));
    for (CCacheRecord* record : Records()) {
        if (Get(*record, programIdKey) != RecordType::Badge) continue;
        const std::string_view name = Get(*record, nameKey);
        if (!name.empty()) badgeNames.Set(name, record->id);
    }
    loading = false;
    ForgetNameLists();

    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (ms.count() != 0) Trace("Database loaded in %u ms\n", static_cast<unsigned>(ms.count()));
    return true;
}

void StoreState::Serialize(std::string& out) const {
    const std::vector<CCacheRecord*>& records = Records();
    // The exact size first, then one pass of copies.
    size_t total = 0;
    for (const CCacheRecord* record : records) {
        total += record->idText.size() + 6;  // "[id]\r\n" and the closing "\r\n"
        for (const Field& field : record->fields) {
            total += field.key->text.size() + field.value.Size() + 3;  // "key=value\r\n"
            if (field.value.HasNewline()) {
                const std::string_view value = field.value.View();
                total += static_cast<size_t>(std::count(value.begin(), value.end(), '\n'));
            }
        }
    }
    const size_t start = out.size();
    out.resize(start + total);
    char* p = out.data() + start;
    const auto put = [&p](std::string_view text) {
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        p += text.size();
    };
    for (const CCacheRecord* record : records) {
        *p++ = '[';
        put(record->idText);
        put("]\r\n");
        for (const Field& field : record->fields) {
            put(field.key->text);
            *p++ = '=';
            if (field.value.HasNewline()) {
                for (char c : field.value.View()) {
                    if (c == '\n') {
                        *p++ = '\\';
                        *p++ = 'n';
                    } else {
                        *p++ = c;
                    }
                }
            } else {
                put(field.value.View());
            }
            put("\r\n");
        }
        put("\r\n");
    }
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
    for (CCacheRecord* record : m_impl->Records()) {
        for (uint32_t group : Impl::ParseIdList(m_impl->Get(*record, m_impl->groupsKey)))
            if (m_impl->Find(group)) m_impl->groups[group].push_back(record->id);
    }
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
    return m_impl->ReadFile();
}

bool CCache::WriteFile() {
    return Save(std::string());
}

bool CCache::Serialize(std::string& out) {
    CACHE_GUARD(false);
    m_impl->Serialize(out);
    return true;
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
