#pragma once
// Small helpers of the device manager over the core services: texts by id, the default
// passwords' stored form, this computer's addresses and name, device id texts.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CCache;

namespace RavikNG {

// The user-interface text of a string id.
std::string ManagerText(int id);
// A text with one printf argument filled in (the format comes from the string table).
std::string FormatText(const std::string& format, int value);
std::string FormatText(const std::string& format, const char* value);
// The stored form of an encrypted password; empty when encryption failed.
std::string EncryptPassword(const std::string& clear);
// The IPv4 addresses of this computer's adapters (not 0.0.0.0), in adapter order.
std::vector<std::string> LocalAdapterAddresses();
// The host name, or "255.255.255.255" when it cannot be read.
std::string HostNameOrBroadcast();
// A device id text ("00:11:AA:BB:CC:DD") as a number: the colons removed, the hex digits read.
uint64_t MacTextToNeuron(const std::string& text);

// Copies a value into a fixed text field, cut to the field and always terminated.
template <size_t N>
void CopyField(char (&field)[N], const std::string& value) {
    const size_t n = std::min(value.size(), N - 1);
    std::memcpy(field, value.data(), n);
    field[n] = '\0';
}

// The tool's receive ports when the "System" record names none.
constexpr uint16_t kDefaultRxPort = 7777;
constexpr uint16_t kDefaultRxbPort = 7012;
// A receive port the "System" record names ("RXPort", "RXBPort"), or the fallback when it is
// unset or no port number. The ports the tool listens on and the ports it tells devices to
// answer on are both read here, so they are always the same.
uint16_t SystemPort(CCache& store, const char* key, uint16_t fallback);

}  // namespace RavikNG
