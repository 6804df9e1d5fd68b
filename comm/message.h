#pragma once
// The device message: a root name and up to 32 key/value pairs, carried over UDP as a small tag
// text ("<Ravik>\n\t<Type>GetParams</Type>\n\t...\n</Ravik>"). Every request, reply, event and scan
// answer of the device protocol is one of these.
//
// The record is a fixed-size value with C-string fields; every operation keeps its limits for any
// input: name and keys at most 31 characters, values at most 63, at most 32 pairs. Keys compare
// without regard to ASCII letter case. Texts stop at their first NUL, as on the wire.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace RavikNG {

class CKeyValueMessage {
public:
    static constexpr size_t NameSize = 32;   // with its NUL
    static constexpr size_t KeySize = 32;    // with its NUL
    static constexpr size_t ValueSize = 64;  // with its NUL
    static constexpr size_t SlotCount = 32;

    CKeyValueMessage();
    ~CKeyValueMessage() {}

    // Sets the root name when the text is shorter than 32 characters; a longer one changes nothing.
    void SetName(std::string_view name);
    std::string GetName() const { return m_name; }

    // SetString("Type", type).
    void SetType(std::string_view type);
    // Replaces the value of the key (any letter case; the key keeps its first spelling) or puts the
    // pair into the first free slot. Values longer than 63 characters are cut. False, with nothing
    // changed, when the key is new and every slot is used, or when the key is empty or longer than
    // 31 characters.
    bool SetString(std::string_view key, std::string_view value);
    // SetString with the number in decimal.
    bool SetULong(std::string_view key, uint32_t value);

    // The stored value, or the empty text when the key is absent.
    std::string GetString(std::string_view key) const;
    // The value converted by atoi/atof when it is numeric (an optional leading '-', then only digits
    // and '.'), otherwise 0.
    int32_t GetInt(std::string_view key) const;
    double GetFloat(std::string_view key) const;
    // As GetInt, but a number beyond the int range gives the nearest limit (INT_MAX or INT_MIN)
    // where atoi would wrap ("4294967297" reads 2147483647, not 1). Values that devices report
    // are read this way. clamped, when given, tells whether the number was beyond the range.
    int32_t GetClampedInt(std::string_view key, bool* clamped = nullptr) const;

    // The text form; the used slots in slot order.
    std::string ToText() const;
    // Parses a text form into this record (nesting is flattened: every leaf element becomes a pair,
    // the name becomes the tag of the last outermost element). True when at least one element was
    // read. Only the given bytes are read, up to the first NUL among them.
    bool FromText(std::string_view text);

    // Fills this record as a DeviceScan request asking for replies at the given port, and returns its
    // text form. The reply address is the first network adapter's.
    std::string BuildDeviceScan(uint32_t reply_port);

    // Marks the key's value as one read from the store through its declaration (the request
    // builders do it, so a test can tell every sent store value was checked); setting the key
    // again clears the mark.
    void MarkStored(std::string_view key);
    bool IsStored(std::string_view key) const;

    // Number of pairs held (used slots).
    size_t Count() const;
    // The key and value of slot i (empty key for a free slot); i below SlotCount.
    std::string KeyAt(size_t i) const { return m_slots[i].key; }
    std::string ValueAt(size_t i) const { return m_slots[i].value; }

private:
    struct Slot {
        char key[KeySize];
        char value[ValueSize];
    };

    char m_name[NameSize];
    Slot m_slots[SlotCount];
    uint32_t m_stored = 0;  // bit n: slot n holds a declared store value
};

// The decimal number at the start of a text the way atoi reads it (leading blanks, a sign, digits;
// 0 when there is none), but saturating at the int limits instead of overflowing. clamped, when
// given, tells whether the number was beyond the range.
int32_t ClampedAtoi(const std::string& text, bool* clamped = nullptr);

// The next request id of this run, as lower-case hexadecimal without prefix ("0", "1", ... "a",
// ...). Safe from any thread: no two calls give the same id.
std::string NewRequestId();
// Sets the request counter back to 0 (done when the device manager is constructed).
void ResetRequestCounter();

}  // namespace RavikNG
