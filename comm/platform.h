#pragma once
// What the communication layer reads of the machine it runs on: this computer's network as the
// masters see it, the clock the device objects put into their requests, and the libpcap
// functions of the frame transport. The device manager is constructed with one PlatformServices
// (the machine's own by default) and hands it to its device objects and transfers; tests
// construct it with fixed views in their place.
#include <pcap/pcap.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace Ravik2 {

// The libpcap functions the frame transport uses; tests replace them to make libpcap fail.
struct PcapFunctions {
    int (*findalldevs)(pcap_if_t** devices, char* error);
    void (*freealldevs)(pcap_if_t* devices);
    pcap_t* (*open_live)(const char* device, int snapshot, int promiscuous, int timeoutMs, char* error);
    int (*sendpacket)(pcap_t* handle, const u_char* frame, int length);
    void (*close)(pcap_t* handle);
    char* (*geterr)(pcap_t* handle);
    int (*datalink)(pcap_t* handle);
};
// The library's own functions.
const PcapFunctions& Libpcap();

}  // namespace Ravik2

namespace RavikNG {

// What a master needs to know of this computer's network.
struct MasterNetwork {
    struct Adapter {
        std::string address;  // dotted IPv4
        std::string mask;     // dotted IPv4
    };
    // The IPv4 adapters that are up, in the machine's order.
    std::function<std::vector<Adapter>()> adapters;
    // The local address the routing table would use toward an address (network order); "" when
    // there is no route.
    std::function<std::string(uint32_t)> preferredSource;
    // Adds an ARP entry for a device (dotted address, MAC text, network-order address).
    std::function<bool(const std::string&, const std::string&, uint32_t)> addArpEntry;
    // This computer's host name; false when it cannot be read.
    std::function<bool(std::string&)> hostName;
};
// The machine's adapters, routes and host name; ARP entries added through the core's network
// helpers.
const MasterNetwork& MachineNetwork();
// The mask (host order) of the network's adapter whose subnet holds the address (host order); 0
// when none does.
uint32_t LocalMaskAround(const MasterNetwork& network, uint32_t address);

// The clock the device objects read (seconds since 1970-01-01 UTC).
using DeviceClock = std::function<std::time_t()>;
std::time_t SystemClock();

struct PlatformServices {
    MasterNetwork network = MachineNetwork();
    DeviceClock clock = SystemClock;
    Ravik2::PcapFunctions pcap = Ravik2::Libpcap();
};

}  // namespace RavikNG
