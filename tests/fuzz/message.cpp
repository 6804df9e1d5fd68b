// Feeds arbitrary bytes to the message parser, then writes the result and reads it again: no
// input may overrun a field, crash or hang. What the parse holds is checked against the input,
// read here on its own: keys are unique up to ASCII letter case (a device's "Type" and "type"
// are one key), and every value is the text between an element's tags in the input (its first
// 63 characters), the element's tag being the key in any letter case.
// What a device needs of the written text: a message of the shape the protocol uses (its name
// and keys are words of letters, digits, '_', '-' and '.'; no key is spelled as the name, since
// a device reads "</name>" as the end of the message; no '<' or '>' in a value) reads back with
// the same name and the same pairs in the same slots.
#include "comm/message.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

using RavikNG::CKeyValueMessage;

bool HasTagCharacter(const std::string& text) {
    return text.find_first_of("<>") != std::string::npos;
}

bool IsWord(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

// Whether the protocol could send the message: the shape a device can read back.
bool ProtocolShape(const CKeyValueMessage& message) {
    const std::string name = message.GetName();
    if (!IsWord(name)) return false;
    for (size_t i = 0; i < CKeyValueMessage::SlotCount; ++i) {
        const std::string key = message.KeyAt(i);
        if (key.empty()) continue;
        if (key == name || !IsWord(key) || HasTagCharacter(message.ValueAt(i))) return false;
    }
    return true;
}

// ASCII letters folded to lower case; other bytes (CP1252 letters too) stay as they are.
std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Whether the input holds an element "<T>content</T>" (T the key in any ASCII letter case, the
// content ending at the first closing tag spelled as the opening one) whose content, cut to the
// value's field, is the value.
bool ValueBetweenTags(std::string_view input, const std::string& key, const std::string& value) {
    const std::string folded = Folded(input);
    const std::string opening = "<" + Folded(key) + ">";
    for (size_t at = folded.find(opening); at != std::string::npos; at = folded.find(opening, at + 1)) {
        const std::string_view tag = input.substr(at + 1, key.size());
        const size_t content = at + opening.size();
        const size_t end = input.find("</" + std::string(tag) + ">", content);
        if (end == std::string_view::npos) continue;
        if (input.substr(content, std::min(end - content, CKeyValueMessage::ValueSize - 1)) == value)
            return true;
    }
    return false;
}

// The parse's own faults: a key held twice in two letter cases, or a value that no element of
// the input holds.
void CheckAgainstInput(const CKeyValueMessage& message, std::string_view input) {
    input = input.substr(0, input.find('\0'));
    std::set<std::string> keys;
    for (size_t i = 0; i < CKeyValueMessage::SlotCount; ++i) {
        const std::string key = message.KeyAt(i);
        if (key.empty()) continue;
        if (!keys.insert(Folded(key)).second) std::abort();
        if (!ValueBetweenTags(input, key, message.ValueAt(i))) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CKeyValueMessage message;
    if (!message.FromText(input)) return 0;
    CheckAgainstInput(message, input);
    const std::string text = message.ToText();
    CKeyValueMessage again;
    const bool read = again.FromText(text);
    if (!ProtocolShape(message) || message.Count() == 0) return 0;
    if (!read || again.GetName() != message.GetName() || again.Count() != message.Count()) std::abort();
    for (size_t i = 0; i < CKeyValueMessage::SlotCount; ++i)
        if (again.KeyAt(i) != message.KeyAt(i) || again.ValueAt(i) != message.ValueAt(i)) std::abort();
    return 0;
}
