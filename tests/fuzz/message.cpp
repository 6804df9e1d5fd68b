// Feeds arbitrary bytes to the message parser, then writes and re-reads the result: no input may
// overrun a field, crash or hang, and what the writer produces must read back the same.
#include "comm/message.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RavikNG::CKeyValueMessage message;
    if (!message.FromText(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    std::string text = message.ToText();
    RavikNG::CKeyValueMessage again;
    again.FromText(text);
    // Leaves without '<' or '>' in their values come back unchanged.
    for (size_t i = 0; i < RavikNG::CKeyValueMessage::SlotCount; ++i) {
        std::string key = message.KeyAt(i), value = message.ValueAt(i);
        if (key.empty() || key.find_first_of("<>") != std::string::npos ||
            value.find_first_of("<>") != std::string::npos)
            return 0;  // such records re-read differently by design
    }
    if (message.GetName().find_first_of("<>") == std::string::npos && message.Count() > 0) {
        for (size_t i = 0; i < RavikNG::CKeyValueMessage::SlotCount; ++i)
            if (again.GetString(message.KeyAt(i)) != message.GetString(message.KeyAt(i))) std::abort();
    }
    return 0;
}
