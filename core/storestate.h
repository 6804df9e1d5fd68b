#pragma once
// The store's inner state behind CCache: the records and the six indices beside them (Neuron,
// type with its name lists, badge name, slave, group, device type names), the interned key
// spellings and the texts of loaded files. The record rules are in core/storerecords.cpp, the
// file form in core/storefile.cpp, the locked public operations in core/cache.cpp.
//
// Every member function expects the process lock to be held by its caller.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/cache.h"
#include "core/flattable.h"
#include "core/lock.h"
#include "core/storerecords.h"

namespace Ravik2::store {

// Why a loaded text is refused as no store: its line and what was found.
constexpr int IDS_STORE_FOREIGN_HEAD = 64241;  // head text, line: a head that is not a record id
constexpr int IDS_STORE_NOT_TEXT = 64242;      // line: binary data, or too many lines left out

// The text of a loaded file, kept as long as the store (its values refer to it). It comes from
// the heap, at the start of the room the program reserves there for the load (core/heaproom.h).
class FileText {
public:
    FileText() = default;
    // Room for size bytes (their values undefined); empty when memory cannot be had.
    explicit FileText(size_t size);
    FileText(FileText&& other) noexcept;
    FileText& operator=(FileText&& other) noexcept;
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    ~FileText();
    char* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    char* m_data = nullptr;
    size_t m_size = 0;
};

struct StoreState {
    std::string path;
    std::string directory;
    // The texts of loaded files; loaded values refer to them.
    std::vector<FileText> fileTexts;
    // Every key spelling once; fields point at these.
    std::deque<KeyName> keyNames;
    FlatTable<const KeyName*, KeyBySpelling> keyIndex;
    FlatTable<const KeyName*, KeyByFold> foldIndex;
    const KeyName* neuronKey = Intern(Key::Neuron);
    const KeyName* masterIdKey = Intern(Key::MasterId);
    const KeyName* programIdKey = Intern(Key::ProgramId);
    const KeyName* groupsKey = Intern(Key::Groups);
    const KeyName* nameKey = Intern(Key::Name);
    // Blocks a load lends to records' field lists, kept as long as the store (declared before
    // the records, which go first), and the room left in the newest.
    std::vector<std::unique_ptr<std::byte[]>> fieldBlocks;
    Field* fieldRoom = nullptr;
    size_t fieldRoomLeft = 0;
    // Room for count fields from the blocks.
    Field* LendFields(size_t count) {
        if (count > fieldRoomLeft) {
            constexpr size_t kBlockFields = 4096;
            fieldRoomLeft = std::max(count, kBlockFields);
            fieldBlocks.emplace_back(new std::byte[fieldRoomLeft * sizeof(Field)]);
            fieldRoom = reinterpret_cast<Field*>(fieldBlocks.back().get());
        }
        Field* const room = fieldRoom;
        fieldRoom += count;
        fieldRoomLeft -= count;
        return room;
    }
    // The records (stable addresses), found by id text; order lists them, sorted by id text
    // up to orderSorted, newer records after. Removed records leave order when it is next
    // used and their slots are then reused.
    ChunkedEntries<CCacheRecord> recordStore;
    FlatTable<CCacheRecord*, RecordByIdText> recordIndex;
    mutable std::vector<CCacheRecord*> order;
    mutable size_t orderSorted = 0;
    mutable size_t removedInOrder = 0;
    mutable std::vector<CCacheRecord*> freeRecords;
    NoCaseIndex neurons;
    // The records by the low 32 bits of their "Neuron" (a master knows a badge by those only),
    // built at the first look-up after a load and then kept up to date by SetValue and
    // RemoveRecord; a look-up checks each record's "Neuron" again.
    std::unordered_multimap<uint32_t, uint32_t> neuronLowBits;
    bool neuronLowBitsBuilt = false;
    TypeMap types;
    TypeSlot* lastType = nullptr;  // the type list last appended to
    NoCaseIndex badgeNames;
    std::map<uint32_t, CDWordArray> slaves;
    std::unordered_map<uint32_t, CDWordArray> groups;
    std::vector<std::string> typeNames;
    uint32_t highestId = 0;  // the largest id a record has had (ids are never handed out again)
    bool loading = false;    // the name lists are not kept during a load
    bool loadFailed = false;
    std::string lastError;
    std::mutex saveMutex;  // one save at a time: each is the whole store
    // The file as this store last read or wrote it, to tell another program's change of it.
    struct FileSeen {
        bool known = false;   // a load or save has looked at the file
        bool exists = false;  // the file was there
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modified = 0;  // nanoseconds
        bool operator==(const FileSeen&) const = default;
    } seen;
    // The store file itself, open and locked (flock) while the program holds it, whatever name
    // reaches it; each save's new file takes the lock before it takes the name.
    int fileLock = -1;
    bool holdFileLock = false;
    // What the last save found: another program's version of the file and where it was kept.
    std::string outsideChange;
    static FileSeen SeenOf(const struct stat& info);
    // Keeps another program's version of the file beside it when it differs from what was
    // last read or written (an outsideChange note), before a write replaces it.
    void KeepOutsideChange(const std::string& target);

    const KeyName* Intern(std::string_view key) {
        bool isNew;
        const KeyName*& entry = keyIndex.Insert(key, isNew);
        if (isNew) {
            KeyName& name = keyNames.emplace_back();
            name.text.assign(key);
            const KeyName*& fold = foldIndex.Insert(key, isNew);
            if (isNew) fold = &name;
            name.fold = fold;
            entry = &name;
        }
        return entry;
    }

    // The live records in the byte-wise order of their id texts.
    const std::vector<CCacheRecord*>& Records() const;
    CCacheRecord* Find(std::string_view idText) const {
        CCacheRecord* const* record = recordIndex.Find(idText);
        return record ? *record : nullptr;
    }
    CCacheRecord* Find(uint32_t id) const { return Find(IdText(id)); }
    // The lowest id from "from" up, else from the first record id up, that no record has; 0
    // when there is none. Every taken id probed is a record, so the search is bounded.
    uint32_t FreeId(uint32_t from) const;
    // The id a new record gets when "LastID" reads next (see CCache::CreateRecord); 0 when
    // none is left.
    uint32_t NextId(uint32_t next) const;

    // A new record of the id text (the caller knows none has it).
    CCacheRecord* Create(std::string_view idText);
    // The record of the id text, made when there is none (isNew). plain (when given) tells
    // whether the id text is a plain decimal number (see PlainDecimal), the record's id.
    CCacheRecord* FindOrCreate(std::string_view idText, bool& isNew, bool* plain = nullptr);
    // A new record of the id text in the record order but not yet in the index: the caller
    // enters it (a load does so once the record's lines are read).
    CCacheRecord* Allocate(std::string_view idText, bool* plain = nullptr);

    // The field's value; a missing field is added with an empty value under the key as
    // spelled (interned: the key's shared copy, when the caller has it).
    FieldText& Slot(CCacheRecord& record, std::string_view key, const KeyName* interned = nullptr) {
        const size_t i = record.LowerBound(key);
        if (i < record.fields.size() && EqualNoCase(record.fields[i].key->text, key))
            return record.fields[i].value;
        if (!interned) interned = Intern(key);
        return record.fields
            .insert(record.fields.begin() + static_cast<std::ptrdiff_t>(i), Field{interned, {}})
            ->value;
    }
    // Reads a field as the getters do (a missing field is added empty).
    std::string_view Get(CCacheRecord& record, std::string_view key) { return Slot(record, key).View(); }
    // As Get, for a key the store holds (a short record is searched by key identity).
    std::string_view Get(CCacheRecord& record, const KeyName* key) {
        if (record.fields.size() <= 16) {
            for (Field& field : record.fields)
                if (field.key->fold == key->fold) return field.value.View();
        }
        return Slot(record, key->text, key).View();
    }
    std::string_view Read(uint32_t id, std::string_view key) {
        CCacheRecord* record = Find(id);
        return record ? Get(*record, key) : std::string_view();
    }
    std::string ProgramId(uint32_t id) { return std::string(Read(id, Key::ProgramId)); }

    // ---- name lists of the type index ----
    static std::string PeekName(const CCacheRecord& record) {
        const FieldText* name = record.Peek(Key::Name);
        return name ? std::string(name->View()) : std::string();
    }
    void NameAdd(TypeEntry& entry, std::string_view name, uint32_t id) {
        if (entry.namesBuilt) entry.names[Folded(name)].push_back(id);
    }
    void NameRemove(TypeEntry& entry, std::string_view name, uint32_t id, bool all);
    void TypeAppend(std::string_view type, CCacheRecord& record);
    // Drops the name lists; each is rebuilt from the records when first needed.
    void ForgetNameLists();
    TypeEntry& WithNames(TypeMap::iterator typeIt);

    // Stores a field; the name lists follow a change of "Name".
    void StoreField(CCacheRecord& record, std::string_view key, std::string_view value);
    // The name a record of the type gets when it asks for value: value itself unless another
    // record of the type bears it (for a badge: or the badge-name index gives it to another),
    // else the first free "%s_%d" from 1.
    std::string UniqueName(uint32_t id, const std::string& type, const std::string& value);

    // ---- field rules ----
    bool SetValue(std::string_view idText, std::string_view key, std::string value);

    void AddSlave(uint32_t master, uint32_t slave);
    void RemoveSlave(uint32_t master, uint32_t slave);

    // ---- id lists ----
    CDWordArray IdList(uint32_t id, std::string_view key);
    static CDWordArray ParseIdList(std::string_view text);
    static std::string IdListText(const CDWordArray& ids);
    bool SetIdList(uint32_t id, std::string_view key, const CDWordArray& ids);

    // ---- types and queries ----
    bool IsDeviceType(std::string_view name) const;
    void AppendType(std::string_view type, CDWordArray& out) const;
    void IdsOfType(const std::string& type, CDWordArray& out) const;
    CDWordArray IdsOfType(const std::string& type) const;

    CDWordArray Children(uint32_t master, const char* type);
    CDWordArray Triggers(uint32_t master);
    CDWordArray Outputs(uint32_t master);

    bool IsReaderType(uint32_t id);

    // ---- groups ----
    uint32_t AllGroup(const char* memberType);
    bool MayBeAllGroup(uint32_t group);
    CDWordArray GroupMembers(uint32_t group);
    bool IsInGroup(uint32_t group, uint32_t member);
    void RemoveFromGroup(uint32_t group, uint32_t member);

    // ---- finding ----
    // The first record of the type's list whose name is the given one.
    uint32_t FindInType(std::string_view type, std::string_view name);
    uint32_t FindByName(const std::string& name, const std::string& type);

    // The records whose "Neuron" has these low 32 bits.
    CDWordArray FindByNeuronLowBits(uint32_t lowBits);
    // Keeps neuronLowBits (once built) up to date with a record's "Neuron" going or coming.
    void NeuronLowBitsDrop(std::string_view neuron, uint32_t id);
    void NeuronLowBitsAdd(std::string_view neuron, uint32_t id);

    // ---- removal ----
    bool RemoveRecord(std::string_view idText);

    bool DeleteObject(uint32_t id);

    // ---- file form (core/storefile.cpp) ----
    // What a load notes of each record as it reads it, so that no pass over the records need
    // follow: the badges' names for their index, the "Groups" lists and the records that lack
    // a field the load adds. Whole only when every head of the file named a new record, in
    // order (a saved file loaded into an empty store); else the passes run.
    struct LoadNotes {
        enum : uint8_t { kProgramId = 1, kName = 2, kGroups = 4 };
        struct Named {
            std::string_view name;
            uint32_t hash;
            uint32_t id;
        };
        struct Lacking {
            CCacheRecord* record;
            uint8_t fields;  // the k... fields it lacks
        };
        struct GroupList {
            uint32_t id;
            std::string_view groups;  // not empty
        };
        bool whole = false;
        std::vector<Named> badgeNames;  // in record order
        std::vector<Lacking> lacking;
        std::vector<GroupList> groupLists;  // in record order
    };
    LoadNotes loadNotes;
    // What the last load left out, and why its text is not a store's ("" when it is one).
    StoreLoadDamage loadDamage;
    std::string loadRefusal;
    // Reads the lines of a file text into the records; the text is kept (values refer to it)
    // (core/storeparse.cpp).
    void ParseText(char* text, size_t size);
    // After a load into a store that held records: the values and index entries that still
    // refer to the texts of earlier loads get copies of their own and those texts are freed, so
    // the store keeps only the newest file text (a reload does not keep the old one).
    void ReleaseOlderTexts();
    // Enters every badge's "Name" in the badge-name index, in record order (a later badge
    // takes a name two bear).
    void IndexBadgeNames();
    // Enters the names in the badge-name index; loadedText: they are a loaded file's text,
    // which new entries refer to.
    void EnterBadgeNames(const std::vector<LoadNotes::Named>& named, bool loadedText);
    // Enters each record in the member lists of the groups its "Groups" names (groups that
    // exist), in record order; a record without the field gets it empty.
    void EnterGroupMembers();
    // Appends the file form of every record, in the order of their id texts (core/storetext.cpp).
    void Serialize(std::string& out) const;
    // Loads the file at path (a missing file is an empty store); WriteFile saves to it.
    bool ReadFile();
    // Writes data to target through a temporary file beside it, synced and renamed over it;
    // false with the reason (also kept for GetLastError) when a step fails.
    bool WriteText(const std::string& target, const std::string& data, std::string& reason);
    // Keeps the reason of a failed load or save for GetLastError and traces it; false.
    bool Fail(std::string reason);
};

}  // namespace Ravik2::store

// The state behind the public class, with the count of its changes and of its snapshots.
struct CCache::Impl : Ravik2::store::StoreState {
    std::atomic<uint64_t> committedChanges{0};
    std::atomic<uint64_t> deviceChanges{0};
    uint64_t snapshots = 0;       // under the process lock
    uint64_t lastWriteTried = 0;  // the latest snapshot a write began with; under saveMutex
    // Counts one change, as the calling thread's kind (CCache::DeviceChangeScope).
    void Changed();
};

// Takes the process lock for the rest of the operation; returns the failure value without it.
#define CACHE_GUARD(failure)                                \
    CLPSingleLock guard_(CLPSingleLock::kDefaultTimeoutMs); \
    if (!guard_.IsLocked()) return failure
