#include "comm/message.h"

#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/udpsocket.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/textlist.h"

namespace RavikNG {
namespace {

std::atomic<uint64_t> g_requestCounter{0};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameKey(const char* stored, std::string_view key) {
    size_t i = 0;
    for (; i < key.size() && stored[i] != '\0'; ++i)
        if (Lower(stored[i]) != Lower(key[i])) return false;
    return i == key.size() && stored[i] == '\0';
}

// The text up to its first NUL, as a C string would be.
std::string_view UpToNul(std::string_view text) {
    size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// Copies at most size-1 characters and terminates.
void CopyField(char* field, size_t size, std::string_view text) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
}

}  // namespace

CKeyValueMessage::CKeyValueMessage() {
    std::memset(m_name, 0, sizeof m_name);
    std::memset(m_slots, 0, sizeof m_slots);
}

void CKeyValueMessage::SetName(std::string_view name) {
    name = UpToNul(name);
    if (name.size() < NameSize) CopyField(m_name, NameSize, name);
}

void CKeyValueMessage::SetType(std::string_view type) {
    SetString("Type", type);
}

bool CKeyValueMessage::SetString(std::string_view key, std::string_view value) {
    key = UpToNul(key);
    value = UpToNul(value);
    if (key.empty() || key.size() >= KeySize) {
        Ravik2::Trace("CKeyValueMessage::SetString -- key of %zu characters refused", key.size());
        return false;
    }
    Slot* free_slot = nullptr;
    for (Slot& slot : m_slots) {
        if (slot.key[0] == '\0') {
            if (!free_slot) free_slot = &slot;
        } else if (SameKey(slot.key, key)) {
            CopyField(slot.value, ValueSize, value);
            m_stored &= ~(1u << (&slot - m_slots));
            return true;
        }
    }
    if (!free_slot) return false;
    m_stored &= ~(1u << (free_slot - m_slots));
    CopyField(free_slot->key, KeySize, key);
    CopyField(free_slot->value, ValueSize, value);
    return true;
}

void CKeyValueMessage::MarkStored(std::string_view key) {
    for (size_t i = 0; i < SlotCount; ++i)
        if (m_slots[i].key[0] != '\0' && SameKey(m_slots[i].key, key)) m_stored |= 1u << i;
}

bool CKeyValueMessage::IsStored(std::string_view key) const {
    for (size_t i = 0; i < SlotCount; ++i)
        if (m_slots[i].key[0] != '\0' && SameKey(m_slots[i].key, key)) return (m_stored >> i) & 1u;
    return false;
}

bool CKeyValueMessage::SetULong(std::string_view key, uint32_t value) {
    return SetString(key, std::to_string(value));
}

std::string CKeyValueMessage::GetString(std::string_view key) const {
    key = UpToNul(key);
    for (const Slot& slot : m_slots)
        if (slot.key[0] != '\0' && SameKey(slot.key, key)) return slot.value;
    return {};
}

int32_t CKeyValueMessage::GetInt(std::string_view key) const {
    std::string value = GetString(key);
    return Ravik2::IsNumeric(value) ? std::atoi(value.c_str()) : 0;
}

int32_t CKeyValueMessage::GetClampedInt(std::string_view key, bool* clamped) const {
    std::string value = GetString(key);
    if (clamped) *clamped = false;
    return Ravik2::IsNumeric(value) ? ClampedAtoi(value, clamped) : 0;
}

double CKeyValueMessage::GetFloat(std::string_view key) const {
    std::string value = GetString(key);
    return Ravik2::IsNumeric(value) ? Ravik2::CLocaleAtof(value.c_str()) : 0.0;
}

size_t CKeyValueMessage::Count() const {
    size_t n = 0;
    for (const Slot& slot : m_slots) n += slot.key[0] != '\0';
    return n;
}

std::string CKeyValueMessage::ToText() const {
    std::string text;
    text.reserve(256);
    text.append("<").append(m_name).append(">\n\t");
    for (const Slot& slot : m_slots) {
        if (slot.key[0] == '\0') continue;
        text.append("<").append(slot.key).append(">");
        text.append(slot.value);
        text.append("</").append(slot.key).append(">\n\t");
    }
    text.append("\n</").append(m_name).append(">");
    return text;
}

// Elements are read level by level, each element's content as a level of its own, with an explicit
// stack of the open levels in place of recursion: any depth that the text can hold is flattened,
// and the stack never grows beyond one level per element, so the work is bounded by the text.
bool CKeyValueMessage::FromText(std::string_view text) {
    text = UpToNul(text);
    struct Level {
        size_t end;  // the level's text ends here (its element's closing tag, or the text's end)
        size_t pos;  // where the search for its next element starts
        int read;    // elements completed at this level
        bool open;   // an element of this level is being read (its content is the next level)
        size_t tag, tagLength, content, contentLength;
    };
    std::vector<Level> levels;
    levels.push_back({text.size(), 0, 0, false, 0, 0, 0, 0});
    int innerRead = 0;  // elements completed in the level that ended last
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.open) {
            // Its element's content has been read: without elements of its own it is a leaf.
            const std::string_view tag = text.substr(level.tag, level.tagLength);
            if (innerRead == 0 && !SetString(tag, text.substr(level.content, level.contentLength)))
                Ravik2::Trace("CKeyValueMessage::FromText -- no free slot for <%.*s>",
                              static_cast<int>(tag.size()), tag.data());
            SetName(tag);
            ++level.read;
            level.open = false;
        }
        const std::string_view within = text.substr(0, level.end);
        size_t open = within.find('<', level.pos);
        size_t close = open == std::string_view::npos ? open : within.find('>', open + 1);
        size_t end = std::string_view::npos;
        std::string closing;
        if (close != std::string_view::npos) {
            closing = "</" + std::string(within.substr(open + 1, close - open - 1)) + ">";
            end = within.find(closing, close);
        }
        if (end == std::string_view::npos) {
            // No further complete element: this level ends with what it read.
            innerRead = level.read;
            levels.pop_back();
            continue;
        }
        const size_t tagLength = close - open - 1;
        level.pos = end + closing.size();
        if (tagLength >= KeySize) {
            // No key or name can hold it: the element is skipped with what it contains.
            Ravik2::Trace("CKeyValueMessage::FromText -- element with a tag of %zu characters skipped",
                          tagLength);
            continue;
        }
        level.open = true;
        level.tag = open + 1;
        level.tagLength = tagLength;
        level.content = close + 1;
        level.contentLength = end - close - 1;
        levels.push_back({end, close + 1, 0, false, 0, 0, 0, 0});
    }
    return innerRead > 0;
}

std::string CKeyValueMessage::BuildDeviceScan(uint32_t reply_port) {
    SetName("Ravik");
    SetType("DeviceScan");
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        SetString("Source", host);
    else
        SetString("Source", "255.255.255.255");
    std::vector<CAdapter> adapters = ListAdapters();
    SetString("ReplyIP", adapters.empty() ? std::string() : adapters.front().ip);
    SetULong("ReplyPort", reply_port);
    SetString("RequestId", NewRequestId());
    return ToText();
}

int32_t ClampedAtoi(const std::string& text, bool* clamped) {
    long long value = std::strtoll(text.c_str(), nullptr, 10);  // itself saturates at 64 bits
    bool beyond = value > INT32_MAX || value < INT32_MIN;
    if (clamped) *clamped = beyond;
    if (beyond) return value > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string NewRequestId() {
    uint64_t id = g_requestCounter.fetch_add(1);
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIx64, id);
    return text;
}

void ResetRequestCounter() {
    g_requestCounter.store(0);
}

}  // namespace RavikNG
