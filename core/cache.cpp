#include "core/cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <locale>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/lock.h"
#include "core/log.h"

CCache g_Cache;

namespace {

using namespace Ravik2;

// ---- Text helpers -------------------------------------------------------------------------

// Letter case is folded as the C runtime's _stricmp does: ASCII letters to lower case, then
// bytes compare as unsigned values.
inline unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    // Equal bytes fold alike: skip them eight at a time.
    for (uint64_t x, y; i + 8 <= n; i += 8) {
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    for (; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const unsigned char x = Fold(a[i]), y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};

std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(Fold(c));
    return out;
}

// ---- Hash tables ---------------------------------------------------------------------------

// Eight bytes of text folded at once: ASCII capitals become small letters, other bytes stay.
inline uint64_t FoldWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const uint64_t low = word & ~kHigh;
    const uint64_t atLeastA = low + kOnes * (0x80 - 'A');
    const uint64_t aboveZ = low + kOnes * (0x80 - 'Z' - 1);
    return word | ((atLeastA & ~aboveZ & ~word & kHigh) >> 2);
}

inline uint64_t LoadWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}
inline uint64_t LoadHalf(const char* p) {
    uint32_t half;
    std::memcpy(&half, p, 4);
    return half;
}

// Hash of a text, eight bytes at a time; with kNoCase texts that differ only in letter case
// hash alike.
template <bool kNoCase>
uint32_t HashText(std::string_view text) {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    const auto mix = [&hash](uint64_t word) {
        if (kNoCase) word = FoldWord(word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 29;
    };
    const char* p = text.data();
    const size_t n = text.size();
    if (n >= 8) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) mix(LoadWord(p + i));
        if (i < n) mix(LoadWord(p + n - 8));  // the last bytes, overlapping the word before
    } else if (n >= 4) {
        mix(LoadHalf(p) | (LoadHalf(p + n - 4) << 32));
    } else if (n > 0) {
        mix(uint64_t{static_cast<unsigned char>(p[0])} | uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
            uint64_t{static_cast<unsigned char>(p[n - 1])} << 16);
    }
    // Every input bit reaches the low bits (the slot number).
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return static_cast<uint32_t>(hash);
}

struct ExactText {
    static uint32_t Hash(std::string_view text) { return HashText<false>(text); }
    static bool Equal(std::string_view a, std::string_view b) { return a == b; }
};
struct NoCaseText {
    static uint32_t Hash(std::string_view text) { return HashText<true>(text); }
    static bool Equal(std::string_view a, std::string_view b) { return EqualNoCase(a, b); }
};

// Entries found by a text: open addressing with linear probing over small slots (hash and
// entry number), the entries in one array. Traits give an entry's text (Traits::Text), the
// hash and the equality of texts.
template <typename Entry, typename Traits>
class FlatTable {
public:
    const Entry* Find(std::string_view text) const {
        const size_t i = SlotOf(text);
        return i == kNone ? nullptr : &entries_[slots_[i].entry - 1];
    }
    // The entry of the text; a new entry is made by make() (or default-made, and the caller
    // gives it its text).
    template <typename Make>
    Entry& Insert(std::string_view text, bool& isNew, Make make) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        const uint32_t hash = Traits::Hash(text);
        size_t i = hash & mask_;
        for (; slots_[i].entry != 0; i = (i + 1) & mask_) {
            Entry& entry = entries_[slots_[i].entry - 1];
            if (slots_[i].hash == hash && Traits::Equal(Traits::Text(entry), text)) {
                isNew = false;
                return entry;
            }
        }
        uint32_t number;
        if (!free_.empty()) {
            number = free_.back();
            free_.pop_back();
            entries_[number - 1] = make();
        } else {
            entries_.push_back(make());
            number = static_cast<uint32_t>(entries_.size());
        }
        slots_[i] = {hash, number};
        ++count_;
        isNew = true;
        return entries_[number - 1];
    }
    // Removes the entry of the text when keep(entry) is false.
    template <typename Keep>
    void EraseUnless(std::string_view text, Keep keep) {
        size_t hole = SlotOf(text);
        if (hole == kNone || keep(entries_[slots_[hole].entry - 1])) return;
        entries_[slots_[hole].entry - 1] = Entry();
        free_.push_back(slots_[hole].entry);
        // Moves later slots of the probe run back into the hole, so no search stops early.
        for (size_t j = (hole + 1) & mask_; slots_[j].entry != 0; j = (j + 1) & mask_) {
            const size_t home = slots_[j].hash & mask_;
            const bool reachable = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (!reachable) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = Slot();
        --count_;
    }
    Entry& Insert(std::string_view text, bool& isNew) {
        return Insert(text, isNew, [] { return Entry(); });
    }
    void Erase(std::string_view text) {
        EraseUnless(text, [](const Entry&) { return false; });
    }

private:
    static constexpr size_t kNone = ~size_t{0};
    struct Slot {
        uint32_t hash = 0;
        uint32_t entry = 0;  // entry number + 1; 0 for a free slot
    };
    size_t SlotOf(std::string_view text) const {
        if (count_ == 0) return kNone;
        const uint32_t hash = Traits::Hash(text);
        for (size_t i = hash & mask_; slots_[i].entry != 0; i = (i + 1) & mask_)
            if (slots_[i].hash == hash && Traits::Equal(Traits::Text(entries_[slots_[i].entry - 1]), text))
                return i;
        return kNone;
    }
    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.entry == 0) continue;
            size_t i = slot.hash & mask_;
            while (slots_[i].entry != 0) i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }
    std::vector<Slot> slots_;
    std::deque<Entry> entries_;   // never moved as they grow
    std::vector<uint32_t> free_;  // numbers of erased entries, to reuse
    size_t mask_ = 0;
    size_t count_ = 0;
};

// Text -> record id, the text compared without regard to letter case.
struct NoCaseIndex {
    struct Entry {
        std::string text;
        uint32_t id = 0;
    };
    struct Traits : NoCaseText {
        static std::string_view Text(const Entry& entry) { return entry.text; }
    };
    FlatTable<Entry, Traits> table;
    // The id the text names, 0 when none.
    uint32_t Get(std::string_view key) const {
        const Entry* entry = table.Find(key);
        return entry ? entry->id : 0;
    }
    void Set(std::string_view key, uint32_t id) {
        bool isNew;
        table.Insert(key, isNew, [&] { return Entry{std::string(key), id}; }).id = id;
    }
    // Removes the entry of the text when it names this id.
    void Drop(std::string_view key, uint32_t id) {
        table.EraseUnless(key, [id](const Entry& entry) { return entry.id != id; });
    }
};

std::string IdText(uint32_t id) {
    return std::to_string(id);
}

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

double CLocaleAtof(const char* text) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale ? ::strtod_l(text, nullptr, cLocale) : std::strtod(text, nullptr);
}

// Runs a conversion of a C string on a text that need not be terminated (it reads up to the
// first NUL, as the conversion of the stored string does).
template <typename Convert>
auto ConvertText(std::string_view text, Convert convert) {
    char small[32];
    if (text.size() < sizeof small) {
        if (!text.empty()) std::memcpy(small, text.data(), text.size());
        small[text.size()] = '\0';
        return convert(small);
    }
    return convert(std::string(text).c_str());
}
// True when the text is a plain decimal number below 10^9 ("0", "1001"; no sign, blank or
// leading zero): read as strtoul or atoi reads it, it is its own decimal value.
bool PlainDecimal(std::string_view text) {
    if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
uint32_t PlainDecimalValue(std::string_view text) {
    uint32_t value = 0;
    for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
    return value;
}

uint32_t ULongOf(std::string_view text) {
    return ConvertText(text, StrToUL32);
}
int IntOf(std::string_view text) {
    return ConvertText(text, AtoI32);
}

void RemoveAll(CDWordArray& ids, uint32_t id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

bool RemoveOne(CDWordArray& ids, uint32_t id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return false;
    ids.erase(it);
    return true;
}

bool Contains(const CDWordArray& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// "Anna_12" -> "Anna": the base of a name that "%s_%d" with n >= 1 could have made; npos-free
// empty view when the name has no such form.
std::string_view CandidateBase(std::string_view name) {
    const size_t bar = name.rfind('_');
    if (bar == std::string_view::npos || bar + 1 >= name.size() || name[bar + 1] == '0') return {};
    for (size_t i = bar + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return {};
    return name.substr(0, bar);
}

constexpr char kSystemIdText[] = "1";
constexpr const char* kReaderTypes[] = {RecordType::IrReader, RecordType::RfSlave,  RecordType::IoUnit,
                                        RecordType::Rdu,      RecordType::LfMaster, RecordType::LfSlave};

// ---- Records ------------------------------------------------------------------------------

// A field value: a view of a loaded file text (kept as long as the store), or a copy of its
// own. A load thus stores its values without a copy or an allocation per field.
class FieldText {
public:
    FieldText() = default;
    FieldText(const FieldText&) = delete;
    FieldText& operator=(const FieldText&) = delete;
    FieldText(FieldText&& other) noexcept { Take(other); }
    FieldText& operator=(FieldText&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    ~FieldText() { Release(); }

    std::string_view View() const { return {data_, static_cast<size_t>(size_)}; }
    size_t Size() const { return static_cast<size_t>(size_); }
    bool HasNewline() const { return newline_ != 0; }
    // Refers to text that outlives the value.
    void Refer(std::string_view text, bool newline) {
        Release();
        data_ = text.data();
        size_ = text.size();
        newline_ = newline;
    }
    // Copies the text (which may be this value's own).
    void Assign(std::string_view text) {
        char* copy = nullptr;
        if (!text.empty()) {
            copy = new char[text.size()];
            std::memcpy(copy, text.data(), text.size());
        }
        Release();
        if (copy) {
            data_ = copy;
            size_ = text.size();
            owned_ = 1;
            newline_ = std::memchr(copy, '\n', text.size()) != nullptr;
        }
    }

private:
    static constexpr char kEmpty[] = "";
    void Release() {
        if (owned_) delete[] data_;
        Reset();
    }
    void Reset() {
        data_ = kEmpty;
        size_ = 0;
        owned_ = 0;
        newline_ = 0;
    }
    void Take(FieldText& other) {
        data_ = other.data_;
        size_ = other.size_;
        owned_ = other.owned_;
        newline_ = other.newline_;
        other.Reset();
    }
    const char* data_ = kEmpty;
    uint64_t size_ : 62 = 0;
    uint64_t owned_ : 1 = 0;
    uint64_t newline_ : 1 = 0;  // the value holds a line feed (saved as "\n")
};

// A field key as spelled; one shared copy per spelling.
struct KeyName {
    std::string text;
    const KeyName* fold = nullptr;  // the same shared copy for every spelling of one key
    // A key seen to sort after this one (saves the comparison when keys come in order).
    mutable const KeyName* provenNext = nullptr;
};

// A field: its key as first spelled and its value.
struct Field {
    const KeyName* key;
    FieldText value;
};

// One list of the type index, with the names of its records for the unique-name rule.
struct TypeEntry {
    CDWordArray ids;
    // Folded "Name" value -> ids of this list's records bearing it (records without a name
    // stand under "").
    std::unordered_map<std::string, CDWordArray> names;
    // Folded base name -> n such that base_1 .. base_n are all known to be taken.
    std::unordered_map<std::string, uint32_t> taken;
    // The name lists are built on first use (a load leaves them unbuilt).
    bool namesBuilt = true;
};
using TypeMap = std::map<std::string, TypeEntry, NoCaseLess>;
using TypeSlot = TypeMap::value_type;

// One record: its id text and its fields, kept sorted by key without regard to case (the
// order they are saved in).
struct CCacheRecord {
    std::string idText;
    uint32_t id = 0;   // the id text read as an unsigned number (base 0)
    bool live = true;  // false once removed (the slot waits to be reused)
    std::vector<Field> fields;
    // The type-index lists this record's id was entered in, one entry per entry (nearly
    // always one, kept without an allocation).
    TypeSlot* firstType = nullptr;
    std::vector<TypeSlot*> moreTypes;

    bool HasTypes() const { return firstType != nullptr; }
    void AddType(TypeSlot* type) {
        if (!firstType)
            firstType = type;
        else
            moreTypes.push_back(type);
    }
    template <typename Visit>
    void ForEachType(Visit visit) const {
        if (!firstType) return;
        visit(*firstType);
        for (TypeSlot* type : moreTypes) visit(*type);
    }

    size_t LowerBound(std::string_view key) const {
        if (!fields.empty() && CompareNoCase(fields.back().key->text, key) < 0) return fields.size();
        size_t lo = 0, hi = fields.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (CompareNoCase(fields[mid].key->text, key) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    const FieldText* Peek(std::string_view key) const {
        const size_t i = LowerBound(key);
        return (i < fields.size() && EqualNoCase(fields[i].key->text, key)) ? &fields[i].value : nullptr;
    }
    bool Erase(std::string_view key) {
        const size_t i = LowerBound(key);
        if (i >= fields.size() || !EqualNoCase(fields[i].key->text, key)) return false;
        fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
};

struct RecordByIdText {
    static uint32_t Hash(std::string_view text) { return HashText<false>(text); }
    static bool Equal(std::string_view a, std::string_view b) { return a == b; }
    static std::string_view Text(const CCacheRecord* record) { return record->idText; }
};
struct KeyBySpelling : ExactText {
    static std::string_view Text(const KeyName* key) { return key->text; }
};
struct KeyByFold : NoCaseText {
    static std::string_view Text(const KeyName* key) { return key->text; }
};

bool IdTextLess(const CCacheRecord* a, const CCacheRecord* b) {
    return a->idText < b->idText;
}

// Sorts records by id text. A file lists its records in runs already in order (saved files
// wholly; numbered ones in a run per number of digits), so the runs are found and merged.
void SortByIdText(std::vector<CCacheRecord*>::iterator first, std::vector<CCacheRecord*>::iterator last) {
    using Iterator = std::vector<CCacheRecord*>::iterator;
    std::vector<Iterator> runs{first};
    for (auto it = first; it != last && std::next(it) != last; ++it)
        if (IdTextLess(*std::next(it), *it)) runs.push_back(std::next(it));
    if (runs.size() > 64) {
        std::sort(first, last, IdTextLess);
        return;
    }
    runs.push_back(last);
    while (runs.size() > 2) {
        std::vector<Iterator> merged{first};
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            const Iterator end = i + 2 < runs.size() ? runs[i + 2] : runs[i + 1];
            if (i + 2 < runs.size()) std::inplace_merge(runs[i], runs[i + 1], end, IdTextLess);
            merged.push_back(end);
        }
        runs = std::move(merged);
    }
}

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

// ---- Store state ------------------------------------------------------------------------------
// Every Impl member function expects the process lock to be held by its caller.
struct CCache::Impl {
    std::string path;
    std::string directory;
    // The texts of loaded files; loaded values refer to them.
    std::vector<std::unique_ptr<char[]>> fileTexts;
    // Every key spelling once; fields point at these.
    std::deque<KeyName> keyNames;
    FlatTable<const KeyName*, KeyBySpelling> keyIndex;
    FlatTable<const KeyName*, KeyByFold> foldIndex;
    const KeyName* neuronKey = Intern(Key::Neuron);
    const KeyName* masterIdKey = Intern(Key::MasterId);
    const KeyName* programIdKey = Intern(Key::ProgramId);
    const KeyName* groupsKey = Intern(Key::Groups);
    const KeyName* nameKey = Intern(Key::Name);
    // The records (stable addresses), found by id text; order lists them, sorted by id text
    // up to orderSorted, newer records after. Removed records leave order when it is next
    // used and their slots are then reused.
    std::deque<CCacheRecord> recordStore;
    FlatTable<CCacheRecord*, RecordByIdText> recordIndex;
    mutable std::vector<CCacheRecord*> order;
    mutable size_t orderSorted = 0;
    mutable size_t removedInOrder = 0;
    mutable std::vector<CCacheRecord*> freeRecords;
    NoCaseIndex neurons;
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
    std::mutex saveMutex;  // one save at a time (they share the temporary file)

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
    const std::vector<CCacheRecord*>& Records() const {
        if (removedInOrder != 0) {
            size_t kept = 0, keptSorted = 0;
            for (size_t i = 0; i < order.size(); ++i) {
                CCacheRecord* record = order[i];
                if (!record->live) {
                    freeRecords.push_back(record);
                    continue;
                }
                if (i < orderSorted) ++keptSorted;
                order[kept++] = record;
            }
            order.resize(kept);
            orderSorted = keptSorted;
            removedInOrder = 0;
        }
        if (orderSorted < order.size()) {
            const auto middle = order.begin() + static_cast<std::ptrdiff_t>(orderSorted);
            SortByIdText(middle, order.end());
            std::inplace_merge(order.begin(), middle, order.end(), IdTextLess);
            orderSorted = order.size();
        }
        return order;
    }

    CCacheRecord* Find(std::string_view idText) const {
        CCacheRecord* const* record = recordIndex.Find(idText);
        return record ? *record : nullptr;
    }
    CCacheRecord* Find(uint32_t id) const { return Find(IdText(id)); }
    // The lowest id from "from" up, else from the first record id up, that no record has; 0
    // when there is none. Every taken id probed is a record, so the search is bounded.
    uint32_t FreeId(uint32_t from) const {
        for (uint64_t id = from; id <= UINT32_MAX; ++id)
            if (!Find(static_cast<uint32_t>(id))) return static_cast<uint32_t>(id);
        for (uint32_t id = kFirstRecordId; id < from; ++id)
            if (!Find(id)) return id;
        return 0;
    }

    CCacheRecord* Create(std::string_view idText) {
        CCacheRecord* record;
        if (!freeRecords.empty()) {
            record = freeRecords.back();
            freeRecords.pop_back();
            *record = CCacheRecord();
        } else {
            record = &recordStore.emplace_back();
        }
        record->idText = std::string(idText);
        const bool plain = PlainDecimal(idText);
        record->id = plain ? PlainDecimalValue(idText) : StrToUL32(record->idText.c_str());
        // A head that is not the decimal text of its id (a hand-edited "[99999999999]" or
        // "[-1]" reads as 4294967295) is kept as written, but new ids do not go on from it.
        if (plain || IdText(record->id) == record->idText) highestId = std::max(highestId, record->id);
        bool isNew;
        recordIndex.Insert(record->idText, isNew) = record;
        order.push_back(record);
        return record;
    }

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
    void NameRemove(TypeEntry& entry, std::string_view name, uint32_t id, bool all) {
        if (!entry.namesBuilt) return;
        const std::string folded = Folded(name);
        const auto it = entry.names.find(folded);
        if (it == entry.names.end()) return;
        if (all)
            RemoveAll(it->second, id);
        else
            RemoveOne(it->second, id);
        if (it->second.empty()) {
            entry.names.erase(it);
            // A freed name may be the lowest free candidate of its base again.
            const std::string_view base = CandidateBase(folded);
            if (!base.empty()) entry.taken.erase(std::string(base));
        }
    }
    void TypeAppend(std::string_view type, CCacheRecord& record) {
        TypeSlot* slot = lastType && EqualNoCase(lastType->first, type) ? lastType : nullptr;
        if (!slot) {
            auto it = types.find(type);
            if (it == types.end()) it = types.emplace(std::string(type), TypeEntry()).first;
            slot = lastType = &*it;
        }
        slot->second.ids.push_back(record.id);
        record.AddType(slot);
        if (!loading) NameAdd(slot->second, PeekName(record), record.id);
    }
    // Drops the name lists; each is rebuilt from the records when first needed.
    void ForgetNameLists() {
        for (auto& [type, entry] : types) {
            entry.names.clear();
            entry.taken.clear();
            entry.namesBuilt = false;
        }
    }
    TypeEntry& WithNames(TypeMap::iterator typeIt) {
        TypeEntry& entry = typeIt->second;
        if (entry.namesBuilt) return entry;
        entry.namesBuilt = true;
        const TypeSlot* wanted = &*typeIt;
        for (CCacheRecord* record : Records())
            record->ForEachType([&](const TypeSlot& type) {
                if (&type == wanted) NameAdd(entry, PeekName(*record), record->id);
            });
        return entry;
    }

    // Stores a field; the name lists follow a change of "Name".
    void StoreField(CCacheRecord& record, std::string_view key, std::string_view value) {
        FieldText& field = Slot(record, key);
        if (!loading && EqualNoCase(key, Key::Name) && record.HasTypes()) {
            record.ForEachType([&](TypeSlot& type) {
                NameRemove(type.second, field.View(), record.id, false);
                NameAdd(type.second, value, record.id);
            });
        }
        field.Assign(value);
    }
    // The name a record of the type gets when it asks for value: value itself unless another
    // record of the type bears it, else the first free "%s_%d" from 1.
    std::string UniqueName(uint32_t id, const std::string& type, const std::string& value) {
        if (type.empty() || type == RecordType::Trigger || type == RecordType::Output) return value;
        const auto typeIt = types.find(type);
        if (typeIt == types.end()) return value;
        TypeEntry& entry = WithNames(typeIt);
        const std::string folded = Folded(value);
        const auto same = entry.names.find(folded);
        if (same == entry.names.end() || std::all_of(same->second.begin(), same->second.end(),
                                                     [id](uint32_t other) { return other == id; }))
            return value;
        uint32_t& known = entry.taken[folded];
        uint32_t n = known + 1;
        std::string candidate;
        for (;; ++n) {
            candidate = value + "_" + std::to_string(n);
            if (entry.names.find(Folded(candidate)) == entry.names.end()) break;
        }
        known = n - 1;
        return candidate;
    }

    // ---- field rules ----
    bool SetValue(std::string_view idText, std::string_view key, std::string value) {
        CCacheRecord* record = Find(idText);
        if (!record) return false;
        const uint32_t id = record->id;
        if (EqualNoCase(key, Key::Neuron)) {
            if (value.size() < 12) value.insert(0, 12 - value.size(), '0');
            if (value != kNoNeuron) {
                const uint32_t other = neurons.Get(value);
                if (other != 0 && other != id) {
                    Trace("Neuron: %s already being used by: %d\n", value.c_str(), static_cast<int>(other));
                    return false;
                }
            }
            const std::string previous(Get(*record, Key::Neuron));
            if (!previous.empty()) neurons.Drop(previous, id);
            if (value != kNoNeuron) neurons.Set(value, id);
        } else if (EqualNoCase(key, Key::Name)) {
            const std::string type(Get(*record, Key::ProgramId));
            value = UniqueName(id, type, value);
            if (type == RecordType::Badge) {
                badgeNames.Drop(Get(*record, Key::Name), id);
                badgeNames.Set(value, id);
            }
        } else if (EqualNoCase(key, Key::MasterId)) {
            AddSlave(ULongOf(value), id);
        }
        StoreField(*record, key, value);
        return true;
    }

    void AddSlave(uint32_t master, uint32_t slave) {
        if (master == 0 || slave == 0) return;
        auto it = slaves.find(master);
        if (it != slaves.end() && Contains(it->second, slave)) return;
        for (auto& [other, list] : slaves)
            if (other != master) RemoveAll(list, slave);
        slaves[master].push_back(slave);
    }
    void RemoveSlave(uint32_t master, uint32_t slave) {
        const auto it = slaves.find(master);
        if (it != slaves.end()) RemoveAll(it->second, slave);
    }

    // ---- id lists ----
    CDWordArray IdList(uint32_t id, std::string_view key) { return ParseIdList(Read(id, key)); }
    static CDWordArray ParseIdList(std::string_view text) {
        CDWordArray ids;
        if (text.empty()) return ids;
        size_t start = 0;
        for (;;) {
            const size_t blank = text.find(' ', start);
            ids.push_back(
                ULongOf(text.substr(start, blank == std::string_view::npos ? text.npos : blank - start)));
            if (blank == std::string_view::npos) break;
            start = blank + 1;
        }
        return ids;
    }
    static std::string IdListText(const CDWordArray& ids) {
        std::string text;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i) text += ' ';
            text += std::to_string(ids[i]);
        }
        return text;
    }
    bool SetIdList(uint32_t id, std::string_view key, const CDWordArray& ids) {
        return SetValue(IdText(id), key, IdListText(ids));
    }

    // ---- types and queries ----
    bool IsDeviceType(std::string_view name) const {
        return std::any_of(typeNames.begin(), typeNames.end(),
                           [&](const std::string& t) { return EqualNoCase(t, name); });
    }
    void AppendType(std::string_view type, CDWordArray& out) const {
        const auto it = types.find(type);
        if (it != types.end()) out.insert(out.end(), it->second.ids.begin(), it->second.ids.end());
    }
    void IdsOfType(const std::string& type, CDWordArray& out) const {
        if (type == RecordType::NGDevice || type == RecordType::NGSlaveDevice) {
            const bool slavesOnly = type == RecordType::NGSlaveDevice;
            for (const std::string& name : typeNames)
                if (!slavesOnly || !EqualNoCase(name, RecordType::RfReader)) AppendType(name, out);
            return;
        }
        AppendType(type, out);
    }
    CDWordArray IdsOfType(const std::string& type) const {
        CDWordArray ids;
        IdsOfType(type, ids);
        return ids;
    }

    CDWordArray Children(uint32_t master, const char* type) {
        CDWordArray out;
        for (uint32_t id : IdsOfType(type))
            if (Find(id) && ULongOf(Read(id, Key::Master)) == master) out.push_back(id);
        return out;
    }
    CDWordArray Triggers(uint32_t master) {
        if (!Find(master)) return {};
        const std::string type = ProgramId(master);
        if (type == RecordType::RfReader) return Children(master, RecordType::Trigger);
        if (type == RecordType::Espa) return Children(master, RecordType::EspaTrigger);
        return {};
    }
    CDWordArray Outputs(uint32_t master) { return Children(master, RecordType::Output); }

    bool IsReaderType(uint32_t id) {
        if (!Find(id)) return false;
        const std::string type = ProgramId(id);
        return std::any_of(std::begin(kReaderTypes), std::end(kReaderTypes),
                           [&](const char* t) { return EqualNoCase(type, t); });
    }

    // ---- groups ----
    uint32_t AllGroup(const char* memberType) {
        for (uint32_t id : IdsOfType(RecordType::Group)) {
            if (!Find(id)) continue;
            if (EqualNoCase(Read(id, Key::MembersPID), memberType) && IntOf(Read(id, Key::IsAll)) != 0)
                return id;
        }
        return 0;
    }
    CDWordArray GroupMembers(uint32_t group) {
        if (group != 0) {
            if (group == AllGroup(RecordType::Badge)) return IdsOfType(RecordType::Badge);
            if (group == AllGroup(RecordType::Pager)) return IdsOfType(RecordType::Pager);
        }
        const auto it = groups.find(group);
        return it == groups.end() ? CDWordArray() : it->second;
    }
    bool IsInGroup(uint32_t group, uint32_t member) {
        if (group != 0 && Find(member)) {
            const std::string type = ProgramId(member);
            if (type == RecordType::Badge && group == AllGroup(RecordType::Badge)) return true;
            if (type == RecordType::Pager && group == AllGroup(RecordType::Pager)) return true;
        }
        return Contains(IdList(member, Key::Groups), group);
    }
    void RemoveFromGroup(uint32_t group, uint32_t member) {
        CDWordArray list = IdList(member, Key::Groups);
        RemoveAll(list, group);
        SetIdList(member, Key::Groups, list);
        const auto it = groups.find(group);
        if (it != groups.end()) RemoveAll(it->second, member);
    }

    // ---- finding ----
    // The first record of the type's list whose name is the given one.
    uint32_t FindInType(std::string_view type, std::string_view name) {
        const auto typeIt = types.find(type);
        if (typeIt == types.end()) return 0;
        const TypeEntry& entry = WithNames(typeIt);
        const auto it = entry.names.find(Folded(name));
        if (it == entry.names.end() || it->second.empty()) return 0;
        if (it->second.size() == 1) return it->second.front();
        for (uint32_t id : entry.ids)
            if (Contains(it->second, id)) return id;
        return 0;
    }
    uint32_t FindByName(const std::string& name, const std::string& type) {
        if (type.empty() || type == RecordType::Trigger || type == RecordType::Output) return 0;
        if (type == RecordType::Badge) {
            return badgeNames.Get(name);
        }
        if (type == RecordType::NGDevice) {
            for (const std::string& device : typeNames)
                if (uint32_t id = FindInType(device, name)) return id;
            return FindInType(RecordType::Lf, name);
        }
        return FindInType(type, name);
    }

    // ---- removal ----
    bool RemoveRecord(std::string_view idText) {
        CCacheRecord* found = Find(idText);
        if (!found) return false;
        CCacheRecord& record = *found;
        const uint32_t id = record.id;
        const std::string_view neuron = Get(record, Key::Neuron);
        if (!neuron.empty()) neurons.Drop(neuron, id);
        const std::string name = PeekName(record);
        record.ForEachType([&](TypeSlot& type) {
            RemoveAll(type.second.ids, id);
            NameRemove(type.second, name, id, true);
        });
        badgeNames.Drop(name, id);
        recordIndex.Erase(record.idText);
        record = CCacheRecord();
        record.live = false;
        ++removedInOrder;
        return true;
    }

    bool DeleteObject(uint32_t id) {
        if (!Find(id)) return false;
        for (uint32_t group : IdList(id, Key::Groups)) RemoveFromGroup(group, id);
        const std::string type = ProgramId(id);
        if (type == RecordType::Group) {
            for (uint32_t member : GroupMembers(id)) {
                CDWordArray list = IdList(member, Key::Groups);
                if (!Contains(list, id)) continue;
                RemoveAll(list, id);
                SetIdList(member, Key::Groups, list);
            }
            groups.erase(id);
        }
        if (type == RecordType::RfReader) {
            slaves.erase(id);
            for (uint32_t output : Outputs(id)) RemoveRecord(IdText(output));
            for (uint32_t trigger : Triggers(id)) RemoveRecord(IdText(trigger));
        } else {
            // A deleted slave leaves whichever master's list holds it.
            for (auto& [master, list] : slaves) RemoveAll(list, id);
        }
        RemoveRecord(IdText(id));
        return true;
    }

    // ---- file form ----
    void ParseText(char* text, size_t size);
    void Serialize(std::string& out) const;
    bool ReadFile();
    bool WriteFile();
    bool Fail(std::string reason) {
        lastError = std::move(reason);
        Trace("CCache -- %s\n", lastError.c_str());
        return false;
    }
};

// ---- File form -----------------------------------------------------------------------------

// Reads the lines of a file text into the store. The text is kept by the store: values refer
// to it, so it is changed in place where an escape shortens a value.
void CCache::Impl::ParseText(char* text, size_t size) {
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
            currentAtoI = PlainDecimal(current->idText) ? static_cast<int>(current->id)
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

bool CCache::Impl::ReadFile() {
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

void CCache::Impl::Serialize(std::string& out) const {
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
bool CCache::Impl::WriteFile() {
    std::string data, target;
    {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (!lock.IsLocked()) return false;
        if (loadFailed) return Fail("the store was not loaded from " + path + "; not saving over it");
        if (path.empty()) return Fail("the store has no file path");
        target = path;
        Serialize(data);
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string temp = folder + "LPDB.tmp";
    if (temp == target) temp += ".tmp";

    const auto failStep = [&](const char* trace, const std::string& what) {
        const std::string reason = what + ": " + std::strerror(errno);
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

// ---- CCache ----------------------------------------------------------------------------------

// Takes the process lock for the rest of the operation; returns the failure value without it.
#define CACHE_GUARD(failure)                                \
    CLPSingleLock guard_(CLPSingleLock::kDefaultTimeoutMs); \
    if (!guard_.IsLocked()) return failure

CCache::CCache() : m_impl(std::make_unique<Impl>()) {}

CCache::CCache(const std::string& fileName) : m_impl(std::make_unique<Impl>()) {
    m_impl->path = fileName;
}

CCache::~CCache() = default;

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
    std::lock_guard<std::mutex> saving(m_impl->saveMutex);
    return m_impl->WriteFile();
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

// ---- Records ----

uint32_t CCache::CreateRecord(const std::string& type) {
    CACHE_GUARD(0);
    Impl& s = *m_impl;
    if (type == RecordType::System) {
        if (s.Find(kSystemIdText)) return 0;
        CCacheRecord* system = s.Create(kSystemIdText);
        s.StoreField(*system, Key::ProgramId, RecordType::System);
        s.StoreField(*system, Key::LastID, std::to_string(kFirstRecordId));
        s.StoreField(*system, Key::Enabled, "1");
        return kSystemRecordId;
    }
    CCacheRecord* system = s.Find(kSystemIdText);
    uint32_t next = system ? ULongOf(s.Get(*system, Key::LastID)) : 0;
    if (next == 0) next = kFirstRecordId;
    // Never land on an id in use: start above the largest id a record has had.
    uint64_t id = std::max<uint64_t>(next, uint64_t{s.highestId} + 1);
    if (id > UINT32_MAX) {
        // A record has the largest id (a hand-edited file): take the lowest free id from LastID
        // up; LastID then moves past it, so ids are still not handed out twice.
        id = s.FreeId(std::max(next, kFirstRecordId));
        if (id == 0) {
            Trace("CCache::CreateRecord -- no free record id left\n");
            return 0;
        }
        Trace("CCache::CreateRecord -- the largest record id is taken; using the free id %lu\n",
              static_cast<unsigned long>(id));
    }
    CCacheRecord* record = s.Create(IdText(static_cast<uint32_t>(id)));
    s.StoreField(*record, Key::ProgramId, type);
    s.TypeAppend(type, *record);
    s.StoreField(*record, Key::Enabled, "1");
    if (system) s.StoreField(*system, Key::LastID, std::to_string(static_cast<uint32_t>(id + 1)));
    return static_cast<uint32_t>(id);
}

bool CCache::Exists(uint32_t id) {
    CACHE_GUARD(false);
    return m_impl->Find(id) != nullptr;
}

bool CCache::HasRecord(const std::string& idText) {
    CACHE_GUARD(false);
    return m_impl->Find(idText) != nullptr;
}

bool CCache::IsEnabled(uint32_t id) {
    CACHE_GUARD(false);
    return m_impl->Find(id) && IntOf(m_impl->Read(id, Key::Enabled)) != 0;
}

bool CCache::HasField(uint32_t id, const std::string& key) {
    return HasField(IdText(id), key);
}

bool CCache::HasField(const std::string& idText, const std::string& key) {
    CACHE_GUARD(false);
    const CCacheRecord* record = m_impl->Find(idText);
    return record && record->Peek(key);
}

bool CCache::DeleteField(uint32_t id, const std::string& key) {
    return DeleteField(IdText(id), key);
}

bool CCache::DeleteField(const std::string& idText, const std::string& key) {
    CACHE_GUARD(false);
    CCacheRecord* record = m_impl->Find(idText);
    if (!record || !record->Peek(key)) return false;
    m_impl->StoreField(*record, key, std::string());  // keeps the name lists in step
    return record->Erase(key);
}

// ---- Getters ----

bool CCache::GetString(uint32_t id, const std::string& key, std::string& out) {
    return GetValue(IdText(id), key, out);
}

bool CCache::GetValue(const std::string& idText, const std::string& key, std::string& out) {
    CACHE_GUARD(false);
    CCacheRecord* record = m_impl->Find(idText);
    if (!record) return false;
    const std::string_view value = m_impl->Get(*record, key);
    if (!value.empty()) out.assign(value);
    return true;
}

bool CCache::GetStdString(uint32_t id, const std::string& key, std::string& out) {
    return GetStdString(IdText(id), key, out);
}

bool CCache::GetStdString(const std::string& idText, const std::string& key, std::string& out) {
    CACHE_GUARD(false);
    CCacheRecord* record = m_impl->Find(idText);
    if (!record) return false;
    out.assign(m_impl->Get(*record, key));
    return true;
}

namespace {
// Reads a numeric field: conversion of the text, the value 0 without a record.
template <typename T, typename Convert>
bool ReadNumber(CCache::Impl& s, const std::string& idText, const std::string& key, T& out, Convert convert) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    out = T();
    if (!lock.IsLocked()) return false;
    if (CCacheRecord* record = s.Find(idText)) out = ConvertText(s.Get(*record, key), convert);
    return true;
}
}  // namespace

bool CCache::GetULong(uint32_t id, const std::string& key, uint32_t& out) {
    return GetULong(IdText(id), key, out);
}

bool CCache::GetULong(const std::string& idText, const std::string& key, uint32_t& out) {
    return ReadNumber(*m_impl, idText, key, out, StrToUL32);
}

bool CCache::GetDWord(uint32_t id, const std::string& key, uint32_t& out) {
    return GetULong(IdText(id), key, out);
}

bool CCache::GetDWord(const std::string& idText, const std::string& key, uint32_t& out) {
    return GetULong(idText, key, out);
}

bool CCache::GetInt(uint32_t id, const std::string& key, int& out) {
    return GetInt(IdText(id), key, out);
}

bool CCache::GetInt(const std::string& idText, const std::string& key, int& out) {
    return ReadNumber(*m_impl, idText, key, out, AtoI32);
}

bool CCache::GetDouble(uint32_t id, const std::string& key, double& out) {
    return GetDouble(IdText(id), key, out);
}

bool CCache::GetDouble(const std::string& idText, const std::string& key, double& out) {
    return ReadNumber(*m_impl, idText, key, out, CLocaleAtof);
}

namespace {
bool ReadText(CCache::Impl& s, uint32_t id, const char* key, std::string& out) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    out.clear();
    if (!lock.IsLocked()) return false;
    if (id != 0 && s.Find(id)) out.assign(s.Read(id, key));
    return true;
}
}  // namespace

bool CCache::GetNeuron(std::string& out, uint32_t id) {
    return ReadText(*m_impl, id, Key::Neuron, out);
}

bool CCache::GetRecordName(std::string& out, uint32_t id) {
    return ReadText(*m_impl, id, Key::Name, out);
}

bool CCache::GetProgramId(std::string& out, uint32_t id) {
    return ReadText(*m_impl, id, Key::ProgramId, out);
}

// ---- Setters ----

bool CCache::SetValue(const std::string& idText, const std::string& key, const std::string& value) {
    CACHE_GUARD(false);
    return m_impl->SetValue(idText, key, value);
}

bool CCache::SetString(uint32_t id, const std::string& key, const std::string& value) {
    return SetValue(IdText(id), key, value);
}

bool CCache::SetStdString(uint32_t id, const std::string& key, const std::string& value) {
    return SetValue(IdText(id), key, value);
}

bool CCache::SetStdString(const std::string& idText, const std::string& key, const std::string& value) {
    return SetValue(idText, key, value);
}

bool CCache::SetInt(uint32_t id, const std::string& key, int value) {
    return SetInt(IdText(id), key, value);
}

bool CCache::SetInt(const std::string& idText, const std::string& key, int value) {
    return SetValue(idText, key, std::to_string(value));
}

bool CCache::SetULong(uint32_t id, const std::string& key, uint32_t value) {
    return SetULong(IdText(id), key, value);
}

bool CCache::SetULong(const std::string& idText, const std::string& key, uint32_t value) {
    return SetValue(idText, key, std::to_string(value));
}

bool CCache::SetDouble(uint32_t id, const std::string& key, double value) {
    return SetDouble(IdText(id), key, value);
}

bool CCache::SetDouble(const std::string& idText, const std::string& key, double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return SetValue(idText, key, text.str());
}

bool CCache::SetPadded(uint32_t id, const std::string& key, const unsigned char* bytes, int count) {
    return SetPadded(IdText(id), key, bytes, count);
}

bool CCache::SetPadded(const std::string& idText, const std::string& key, const unsigned char* bytes,
                       int count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; bytes && i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return SetValue(idText, key, text);
}

// ---- Id lists ----

bool CCache::GetIdList(uint32_t id, const std::string& key, CDWordArray& out) {
    out.clear();
    CACHE_GUARD(false);
    out = m_impl->IdList(id, key);
    return true;
}

bool CCache::SetIdList(uint32_t id, const std::string& key, const CDWordArray& ids) {
    CACHE_GUARD(false);
    return m_impl->SetIdList(id, key, ids);
}

void CCache::RemoveId(CDWordArray& ids, uint32_t id) {
    RemoveAll(ids, id);
}

// ---- Types ----

bool CCache::AddTypeName(const std::string& name) {
    CACHE_GUARD(false);
    if (!m_impl->IsDeviceType(name)) m_impl->typeNames.push_back(name);
    return true;
}

bool CCache::IsDeviceType(const std::string& name) {
    CACHE_GUARD(false);
    return m_impl->IsDeviceType(name);
}

bool CCache::IsDeviceRecord(uint32_t id) {
    CACHE_GUARD(false);
    return m_impl->Find(id) && m_impl->IsDeviceType(m_impl->ProgramId(id));
}

bool CCache::GetDeviceIds(CDWordArray& out) {
    CACHE_GUARD(false);
    for (CCacheRecord* record : m_impl->Records())
        if (m_impl->IsDeviceType(m_impl->Get(*record, Key::ProgramId))) out.push_back(record->id);
    return true;
}

bool CCache::IsProgramId(uint32_t id, const std::string& type) {
    CACHE_GUARD(false);
    if (!m_impl->Find(id)) return type.empty();
    return m_impl->ProgramId(id) == type;
}

bool CCache::IsReaderType(uint32_t id) {
    CACHE_GUARD(false);
    return m_impl->IsReaderType(id);
}

bool CCache::GetIdsOfType(const std::string& type, CDWordArray& out) {
    CACHE_GUARD(false);
    m_impl->IdsOfType(type, out);
    return true;
}

// ---- Masters and slaves ----

bool CCache::GetSlaves(uint32_t master, CDWordArray& out) {
    CACHE_GUARD(false);
    const auto it = m_impl->slaves.find(master);
    if (it != m_impl->slaves.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    return true;
}

bool CCache::GetMasters(CDWordArray& out) {
    CACHE_GUARD(false);
    for (const auto& [master, list] : m_impl->slaves) out.push_back(master);
    return true;
}

bool CCache::AddSlave(uint32_t master, uint32_t slave) {
    CACHE_GUARD(false);
    m_impl->AddSlave(master, slave);
    return true;
}

bool CCache::RemoveSlave(uint32_t master, uint32_t slave) {
    CACHE_GUARD(false);
    m_impl->RemoveSlave(master, slave);
    return true;
}

bool CCache::GetTriggers(uint32_t master, CDWordArray& out) {
    CACHE_GUARD(false);
    const CDWordArray ids = m_impl->Triggers(master);
    out.insert(out.end(), ids.begin(), ids.end());
    return true;
}

bool CCache::GetOutputs(uint32_t master, CDWordArray& out) {
    CACHE_GUARD(false);
    const CDWordArray ids = m_impl->Outputs(master);
    out.insert(out.end(), ids.begin(), ids.end());
    return true;
}

// ---- Groups ----

uint32_t CCache::GetAllBadgesGroup() {
    CACHE_GUARD(0);
    return m_impl->AllGroup(RecordType::Badge);
}

uint32_t CCache::GetAllPagersGroup() {
    CACHE_GUARD(0);
    return m_impl->AllGroup(RecordType::Pager);
}

bool CCache::GetGroupMembers(uint32_t group, CDWordArray& out) {
    CACHE_GUARD(false);
    const CDWordArray ids = m_impl->GroupMembers(group);
    out.insert(out.end(), ids.begin(), ids.end());
    return true;
}

uint32_t CCache::GetGroupMemberCount(uint32_t group) {
    CACHE_GUARD(0);
    return static_cast<uint32_t>(m_impl->GroupMembers(group).size());
}

bool CCache::IsInGroup(uint32_t group, uint32_t member) {
    CACHE_GUARD(false);
    return m_impl->IsInGroup(group, member);
}

bool CCache::AddToGroup(uint32_t group, uint32_t member) {
    CACHE_GUARD(false);
    m_impl->groups[group].push_back(member);
    CDWordArray list = m_impl->IdList(member, Key::Groups);
    if (!Contains(list, group)) {
        list.push_back(group);
        m_impl->SetIdList(member, Key::Groups, list);
    }
    return true;
}

bool CCache::RemoveFromGroup(uint32_t group, uint32_t member) {
    CACHE_GUARD(false);
    m_impl->RemoveFromGroup(group, member);
    return true;
}

bool CCache::ExpandGroups(const CDWordArray& ids, CDWordArray& out) {
    CACHE_GUARD(false);
    std::unordered_set<uint32_t> seen(out.begin(), out.end());
    const auto add = [&](uint32_t id) {
        if (seen.insert(id).second) out.push_back(id);
    };
    for (uint32_t id : ids) {
        if (seen.count(id) || !m_impl->Find(id)) continue;
        if (m_impl->ProgramId(id) == RecordType::Group) {
            for (uint32_t member : m_impl->GroupMembers(id)) add(member);
        } else {
            add(id);
        }
    }
    return true;
}

uint32_t CCache::FindGroupWithMembers(uint32_t record, const CDWordArray& ids) {
    CACHE_GUARD(0);
    Impl& s = *m_impl;
    const std::string type = s.Find(record) ? s.ProgramId(record) : std::string();
    for (uint32_t group : s.IdsOfType(RecordType::Group)) {
        if (!s.Find(group) || s.Read(group, Key::MembersPID) != type) continue;
        if (s.GroupMembers(group).size() != ids.size()) continue;
        if (std::all_of(ids.begin(), ids.end(), [&](uint32_t id) { return s.IsInGroup(group, id); }))
            return group;
    }
    return 0;
}

bool CCache::GetGroupDevices(uint32_t master, CDWordArray& out) {
    CACHE_GUARD(false);
    Impl& s = *m_impl;
    if (!s.Find(master)) return true;
    const std::string type = s.ProgramId(master);
    if (type != RecordType::RfReader && type != RecordType::Espa) return true;
    // Only the groups this master's own rules and actions name are its device groups.
    std::unordered_set<uint32_t> named;
    CDWordArray owned = s.Triggers(master);
    const CDWordArray outputs = s.Outputs(master);
    owned.insert(owned.end(), outputs.begin(), outputs.end());
    for (uint32_t id : owned)
        for (uint32_t device : s.IdList(id, Key::Devices)) named.insert(device);
    for (uint32_t group : s.IdsOfType(RecordType::Group)) {
        if (!named.count(group) || !s.Find(group) || s.Read(group, Key::MembersPID) != type) continue;
        if (!s.GroupMembers(group).empty()) out.push_back(group);
    }
    return true;
}

// ---- Finding records ----

uint32_t CCache::FindByName(const std::string& name, const std::string& type) {
    CACHE_GUARD(0);
    return m_impl->FindByName(name, type);
}

uint32_t CCache::FindChildByName(uint32_t master, const std::string& kind, const std::string& name) {
    CACHE_GUARD(0);
    Impl& s = *m_impl;
    const CDWordArray list = kind == RecordType::Trigger ? s.Outputs(master) : s.Triggers(master);
    for (uint32_t id : list) {
        const std::string_view candidate = s.Read(id, Key::Name);
        if (!candidate.empty() && EqualNoCase(candidate, name)) return id;
    }
    return 0;
}

uint32_t CCache::FindByNeuron(uint64_t neuron) {
    CACHE_GUARD(0);
    char text[32];
    std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(neuron));
    return m_impl->neurons.Get(text);
}

bool CCache::FindByULong(const std::string& key, uint32_t value, CDWordArray& out) {
    CACHE_GUARD(false);
    for (CCacheRecord* record : m_impl->Records())
        if (record->id != 0 && ULongOf(m_impl->Get(*record, key)) == value) out.push_back(record->id);
    return true;
}

bool CCache::FindByString(const std::string& key, const std::string& value, CDWordArray& out) {
    CACHE_GUARD(false);
    for (CCacheRecord* record : m_impl->Records())
        if (record->id != 0 && m_impl->Get(*record, key) == value) out.push_back(record->id);
    return true;
}

bool CCache::GetAllIdTexts(std::vector<std::string>& out) {
    CACHE_GUARD(false);
    for (const CCacheRecord* record : m_impl->Records()) out.push_back(record->idText);
    return true;
}

// ---- Defaults ----

bool CCache::CreateDefaultTimeZone() {
    CACHE_GUARD(false);
    if (!m_impl->IdsOfType(RecordType::TimeZone).empty()) return true;
    const uint32_t id = CreateRecord(RecordType::TimeZone);
    if (id == 0) return false;
    SetStdString(id, Key::Name, TimeZoneDefault::Name);
    SetInt(id, Key::TimeStart, TimeZoneDefault::TimeStart);
    SetInt(id, Key::TimeEnd, TimeZoneDefault::TimeEnd);
    SetInt(id, Key::Days, TimeZoneDefault::Days);
    return true;
}

// ---- Removal ----

bool CCache::RemoveRecord(const std::string& idText) {
    CACHE_GUARD(false);
    return m_impl->RemoveRecord(idText);
}

bool CCache::RemoveObject(uint32_t id) {
    return RemoveRecord(IdText(id));
}

bool CCache::RemoveRecordById(uint32_t id) {
    return RemoveRecord(std::to_string(static_cast<int>(id)));
}

bool CCache::DeleteObject(uint32_t id) {
    CACHE_GUARD(false);
    return m_impl->DeleteObject(id);
}

// ---- Numeric conversions ----

namespace Ravik2 {

uint32_t StrToUL32(const char* text) {
    if (!text) return 0;
    auto p = reinterpret_cast<const unsigned char*>(text);
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (int digit; (digit = DigitValue(*p)) < base; ++p) {
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    if (overflow) return UINT32_MAX;
    const auto result = static_cast<uint32_t>(value);
    return negative ? 0u - result : result;
}

int AtoI32(const char* text) {
    if (!text) return 0;
    auto p = reinterpret_cast<const unsigned char*>(text);
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t{INT_MAX} + 1) value = int64_t{INT_MAX} + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace Ravik2
