#pragma once
// The store's records as it keeps them in memory: a field value that refers to the loaded file
// text or owns a copy (FieldText), the shared key spellings (KeyName), a record's fields sorted
// by key without regard to case (CCacheRecord), the type-index entry with its name lists
// (TypeEntry), and the small text and id-list helpers the store's rules share.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/flattable.h"
#include "core/lpstring.h"
#include "core/nocase.h"
#include "core/numbers.h"
#include "core/records.h"

namespace Ravik2::store {

inline std::string IdText(uint32_t id) {
    return std::to_string(id);
}

// Runs a conversion of a C string on a text that need not be terminated (it reads up to the
// first NUL, as the conversion of the stored string does).
template <typename Convert>
inline auto ConvertText(std::string_view text, Convert convert) {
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
inline bool PlainDecimal(std::string_view text, uint32_t& value) {
    if (text.size() > 9 || (text.size() > 1 && text[0] == '0')) return false;
    uint64_t number = 0;
    if (ParseDecimal(text, 0, 999999999, number, {}) != ParseError::None) return false;
    value = static_cast<uint32_t>(number);
    return true;
}

inline uint32_t ULongOf(std::string_view text) {
    return ConvertText(text, StrToUL32);
}
inline int IntOf(std::string_view text) {
    return ConvertText(text, AtoI32);
}

// Calls visit(id) for each id of an id list ("12 7 1001": ids apart by one blank; each read as
// strtoul reads it, so an empty one between two blanks is 0). An empty text holds none.
template <typename Visit>
inline void ForEachListId(std::string_view text, Visit visit) {
    if (text.empty()) return;
    for (size_t start = 0;;) {
        const size_t blank = text.find(' ', start);
        const std::string_view item =
            text.substr(start, blank == std::string_view::npos ? text.npos : blank - start);
        uint32_t id = 0;
        visit(PlainDecimal(item, id) ? id : ULongOf(item));
        if (blank == std::string_view::npos) return;
        start = blank + 1;
    }
}

inline void RemoveAll(CDWordArray& ids, uint32_t id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

inline bool RemoveOne(CDWordArray& ids, uint32_t id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return false;
    ids.erase(it);
    return true;
}

inline bool Contains(const CDWordArray& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// "Anna_12" -> "Anna": the base of a name that "%s_%d" with n >= 1 could have made; npos-free
// empty view when the name has no such form.
inline std::string_view CandidateBase(std::string_view name) {
    const size_t bar = name.rfind('_');
    if (bar == std::string_view::npos || bar + 1 >= name.size() || name[bar + 1] == '0') return {};
    if (name.find_first_not_of("0123456789", bar + 1) != std::string_view::npos) return {};
    return name.substr(0, bar);
}

inline constexpr char kSystemIdText[] = "1";
inline constexpr const char* kReaderTypes[] = {RecordType::IrReader, RecordType::RfSlave,
                                               RecordType::IoUnit,   RecordType::Rdu,
                                               RecordType::LfMaster, RecordType::LfSlave};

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
    // Whether the value refers to loaded text (it owns no copy).
    bool Refers() const { return owned_ == 0 && size_ != 0; }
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

// Text -> record id, the text compared without regard to letter case (the Neuron and
// badge-name indices). An entry keeps a copy of its text, or refers to a loaded file's text
// (which the store keeps, unchanged, as long as itself). Entries a load defers are entered at
// the index's next use, in the order deferred: a large load need not wait for them.
struct NoCaseIndex {
    struct Entry {
        FieldText text;
        uint32_t id = 0;
    };
    struct Traits : NoCaseText {
        static std::string_view Text(const Entry& entry) { return entry.text.View(); }
    };
    static uint32_t Hash(std::string_view key) { return Traits::Hash(key); }
    // The id the text names, 0 when none.
    uint32_t Get(std::string_view key) {
        Settle();
        const Entry* entry = m_table.Find(key);
        return entry ? entry->id : 0;
    }
    void Set(std::string_view key, uint32_t id) { Set(key, Hash(key), id); }
    // Room for count more entries.
    void Reserve(size_t count) {
        Settle();
        m_table.Reserve(count);
    }
    void Set(std::string_view key, uint32_t hash, uint32_t id) {
        Settle();
        Enter(key, hash, id, false);
    }
    // Removes the entry of the text when it names this id.
    void Drop(std::string_view key, uint32_t id) {
        Settle();
        m_table.EraseUnless(key, [id](const Entry& entry) { return entry.id != id; });
    }
    // Gives every entry whose text refers to loaded text that old(text) holds a copy of its own.
    template <typename Old>
    void OwnTexts(Old old) {
        Settle();
        m_table.ForEachEntry([&](Entry& entry) {
            if (entry.text.Refers() && old(entry.text.View())) entry.text.Assign(entry.text.View());
        });
    }
    // Set, at the next use. kept: the text is a loaded file's, which a new entry refers to;
    // any other is copied now.
    void Defer(std::string_view key, uint32_t hash, uint32_t id, bool kept) {
        if (!kept) key = m_copies.emplace_back(key);
        m_deferred.push_back({key, hash, id, kept});
    }

private:
    struct Deferred {
        std::string_view text;
        uint32_t hash;
        uint32_t id;
        bool kept;
    };
    void Settle() {
        if (m_deferred.empty()) return;
        // In order: a later entry takes a text an earlier one has.
        m_table.Reserve(m_deferred.size());
        for (const Deferred& entry : m_deferred) Enter(entry.text, entry.hash, entry.id, entry.kept);
        m_deferred = {};
        m_copies = {};
    }
    void Enter(std::string_view key, uint32_t hash, uint32_t id, bool refer) {
        bool isNew;
        m_table
            .Insert(key, hash, isNew,
                    [&] {
                        Entry entry;
                        if (refer)
                            entry.text.Refer(key, false);
                        else
                            entry.text.Assign(key);
                        return entry;
                    })
            .id = id;
    }
    FlatTable<Entry, Traits> m_table;
    std::vector<Deferred> m_deferred;
    std::deque<std::string> m_copies;  // stable: deferred entries refer to them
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

// A record's fields, in one block: from the heap, or lent by the store (a load hands each
// record a part of a large block, so a large load allocates per block rather than per
// record), or adopted with the texts of its values (a record of a batch: one allocation).
// A lent block is never freed by the list; a list that outgrows it moves to the heap.
class FieldList {
public:
    FieldList() = default;
    FieldList(const FieldList&) = delete;
    FieldList& operator=(const FieldList&) = delete;
    FieldList(FieldList&& other) noexcept { Take(other); }
    FieldList& operator=(FieldList&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    ~FieldList() { Release(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Field* data() { return data_; }
    const Field* data() const { return data_; }
    Field* begin() { return data_; }
    Field* end() { return data_ + size_; }
    const Field* begin() const { return data_; }
    const Field* end() const { return data_ + size_; }
    Field& operator[](size_t i) { return data_[i]; }
    const Field& operator[](size_t i) const { return data_[i]; }
    Field& back() { return data_[size_ - 1]; }
    const Field& back() const { return data_[size_ - 1]; }

    // Takes a lent block of room for capacity fields (the list is empty).
    void Lend(Field* block, size_t capacity) {
        Release();
        data_ = block;
        capacity_ = static_cast<uint32_t>(capacity);
    }
    // Takes a block from ::operator new whose start is room for capacity fields and whose rest
    // may hold the texts the fields' values refer to: the list frees it when it goes, also
    // after it has outgrown it (the values may still refer to its texts).
    void Adopt(void* block, size_t capacity) {
        Lend(static_cast<Field*>(block), capacity);
        kept_ = block;
    }
    void reserve(size_t capacity) {
        if (capacity > capacity_) MoveTo(capacity);
    }
    void push_back(Field&& field) {
        // A new record gets room for the fields most records have (a badge holds five to
        // seven), so that making one moves its list once at most.
        if (size_ == capacity_) MoveTo(capacity_ ? 2 * capacity_ : 8);
        new (data_ + size_) Field(std::move(field));
        ++size_;
    }
    Field* insert(Field* at, Field&& field) {
        const size_t i = static_cast<size_t>(at - data_);
        if (i == size_) {
            push_back(std::move(field));
            return data_ + i;
        }
        // The fields from i on move up one place, each once.
        if (size_ == capacity_) MoveTo(2 * capacity_);
        new (data_ + size_) Field(std::move(data_[size_ - 1]));
        for (size_t j = size_ - 1; j > i; --j) data_[j] = std::move(data_[j - 1]);
        data_[i] = std::move(field);
        ++size_;
        return data_ + i;
    }
    Field* erase(Field* at) {
        std::move(at + 1, end(), at);
        data_[--size_].~Field();
        return at;
    }

private:
    void MoveTo(size_t capacity) {
        auto* block = static_cast<Field*>(::operator new(capacity * sizeof(Field)));
        for (size_t i = 0; i < size_; ++i) {
            new (block + i) Field(std::move(data_[i]));
            data_[i].~Field();
        }
        if (owned_) ::operator delete(data_);
        data_ = block;
        capacity_ = static_cast<uint32_t>(capacity);
        owned_ = 1;
    }
    void Release() {
        for (size_t i = 0; i < size_; ++i) data_[i].~Field();
        if (owned_) ::operator delete(data_);
        ::operator delete(kept_);
        kept_ = nullptr;
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
        owned_ = 0;
    }
    void Take(FieldList& other) {
        data_ = std::exchange(other.data_, nullptr);
        kept_ = std::exchange(other.kept_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = other.capacity_;
        owned_ = other.owned_;
        other.capacity_ = 0;
        other.owned_ = 0;
    }
    Field* data_ = nullptr;
    void* kept_ = nullptr;  // an adopted block, freed with the list
    uint32_t size_ = 0;
    uint32_t capacity_ : 31 = 0;
    uint32_t owned_ : 1 = 0;  // data_ is the list's own (else lent, adopted, or none)
};

// The ids of the records of one type that bear one name, in the order they took it: nearly
// always one, kept without an allocation of its own (an import of many badges makes one name
// list entry per badge).
class NameBearers {
public:
    bool empty() const { return size() == 0; }
    size_t size() const { return m_more.empty() ? (m_hasOne ? 1 : 0) : m_more.size(); }
    uint32_t front() const { return *begin(); }
    const uint32_t* begin() const { return m_more.empty() ? &m_one : m_more.data(); }
    const uint32_t* end() const { return begin() + size(); }
    void push_back(uint32_t id) {
        if (m_more.empty() && !m_hasOne) {
            m_one = id;
            m_hasOne = true;
            return;
        }
        if (m_more.empty()) m_more.push_back(m_one);
        m_hasOne = false;
        m_more.push_back(id);
    }
    // Removes the first id (all: every id) equal to id.
    void Remove(uint32_t id, bool all) {
        if (!m_more.empty()) {
            if (all)
                RemoveAll(m_more, id);
            else
                RemoveOne(m_more, id);
        } else if (m_hasOne && m_one == id) {
            m_hasOne = false;
        }
    }

private:
    uint32_t m_one = 0;
    bool m_hasOne = false;  // m_one is the one id (m_more is then empty)
    CDWordArray m_more;     // two ids or more, every one of them
};

// One list of the type index, with the names of its records for the unique-name rule.
struct TypeEntry {
    // The list in store order; read it through Ids().
    mutable CDWordArray ids;
    // Ids of removed records still in ids: they leave it in one pass at the next read, so
    // removing many records stays linear.
    mutable std::unordered_set<uint32_t> removed;
    const CDWordArray& Ids() const {
        if (!removed.empty()) {
            ids.erase(std::remove_if(ids.begin(), ids.end(),
                                     [this](uint32_t id) { return removed.count(id) != 0; }),
                      ids.end());
            removed.clear();
        }
        return ids;
    }
    // Folded "Name" value -> ids of this list's records bearing it (records without a name
    // stand under "").
    std::unordered_map<std::string, NameBearers> names;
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
    FieldList fields;
    // The type-index lists this record's id was entered in, one entry per entry (nearly
    // always one, kept without an allocation).
    TypeSlot* firstType = nullptr;
    std::unique_ptr<std::vector<TypeSlot*>> moreTypes;  // held apart: the record stays small

    bool HasTypes() const { return firstType != nullptr; }
    void AddType(TypeSlot* type) {
        if (!firstType)
            firstType = type;
        else if (moreTypes)
            moreTypes->push_back(type);
        else
            moreTypes = std::make_unique<std::vector<TypeSlot*>>(1, type);
    }
    template <typename Visit>
    void ForEachType(Visit visit) const {
        if (!firstType) return;
        visit(*firstType);
        if (moreTypes)
            for (TypeSlot* type : *moreTypes) visit(*type);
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

inline bool IdTextLess(const CCacheRecord* a, const CCacheRecord* b) {
    return a->idText < b->idText;
}

}  // namespace Ravik2::store
