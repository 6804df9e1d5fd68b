/*
 * Gives the device manager thin wrappers over the core services and fills single values into
 * user-interface texts. Both FormatText forms turn their value into a string and share one filler,
 * so number and text arguments follow the same rules. No state is kept between calls.
 */
#include "comm/managerutil.h"

#include <unistd.h>

#include "core/cache.h"
#include "core/crypto.h"
#include "core/hextext.h"
#include "core/netutil.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"

namespace RavikNG {

namespace {

// Replaces the first "%d" or "%s" of the format by the value; "%%" stands for "%". Any other
// conversion is left as it stands, so a text from the ini file can never read arguments that
// are not there.
std::string Fill(const std::string& format, const std::string& value) {
    std::string out;
    // Just the first conversion is filled: "%d of %d, 100%%" with 3 gives "3 of %d, 100%".
    bool filled = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char next = format[i + 1];
            if (next == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (!filled && (next == 'd' || next == 's')) {
                out += value;
                filled = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace

std::string ManagerText(int id) {
    return GetResourceString(id);
}

std::string FormatText(const std::string& format, int value) {
    return Fill(format, std::to_string(value));
}

std::string FormatText(const std::string& format, const char* value) {
    // A null pointer is filled in as empty text, because a std::string must not be built from
    // null.
    return Fill(format, value ? value : "");
}

std::string EncryptPassword(const std::string& clear) {
    return Ravik2::EncryptPassword(clear);
}

std::vector<std::string> LocalAdapterAddresses() {
    std::vector<std::string> addresses;
    std::string mac, ip, mask, gateway;
    // The search starts at -1, each call continues from the position returned before, and a
    // negative position ends it.
    for (int position = Ravik2::GetAdapterInfo(mac, ip, mask, gateway, -1); position >= 0;
         position = Ravik2::GetAdapterInfo(mac, ip, mask, gateway, position))
        addresses.push_back(ip);
    return addresses;
}

std::string HostNameOrBroadcast() {
    char name[256] = {};
    // One byte of the zeroed buffer is held back, so the name stays terminated even if gethostname
    // cuts it without a NUL.
    if (gethostname(name, sizeof name - 1) != 0) return "255.255.255.255";
    return name;
}

uint64_t MacTextToNeuron(const std::string& text) {
    return Ravik2::MacToUInt64(text);
}

uint16_t SystemPort(CCache& store, const char* key, uint16_t fallback) {
    const int value = Ravik2::Int(store, Ravik2::kSystemRecordId, key);
    // The range is tested before narrowing, since 70000 cast to 16 bits would turn into port 4464.
    return value > 0 && value <= 65535 ? static_cast<uint16_t>(value) : fallback;
}

}  // namespace RavikNG
