// Feeds arbitrary bytes to the readers of installer-written text: the ini overrides of the
// user-interface texts, the stored password form ("\12\200...") and its decryption. None may
// crash, overrun or hang; a password form that reads back must write back to the same bytes.
#include "core/texts.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/crypto.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    const std::string& iniPath = MemoryFile(input.data(), input.size());
    {
        CStringTable table;
        table.Load(iniPath, "Corvel");
        std::string text;
        for (int id : {0, 1, 62650, 63900, -1}) table.FindById(id, text);
    }

    // A stored password (from a store file) decrypts to some text or to nothing, never a fault.
    Ravik2::DecryptPassword(input);

    uint32_t count = 0;
    auto bytes = Ravik2::FromText(input, count);
    if (bytes && count > 0) {
        const std::string again = Ravik2::ToText(bytes.get(), count);
        uint32_t count2 = 0;
        auto bytes2 = Ravik2::FromText(again, count2);
        if (!bytes2 || count2 != count) std::abort();
        for (uint32_t i = 0; i < count; ++i)
            if (bytes[i] != bytes2[i]) std::abort();
    }
    return 0;
}
