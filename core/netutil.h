#pragma once
// The PC's network configuration as the device layer needs it: the adapters with their
// addresses, the adapter and local address toward a device, the ARP table, and the IPv4 and
// UDP checksums of hand-built Ethernet frames. Adapters are the IPv4 interfaces that are up,
// loopback excepted, in interface order; their position is their place in that list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCache;

namespace Ravik2 {

struct CNetAdapter {
    std::string mac;      // "%02X:%02X:%02X:%02X:%02X:%02X"
    std::string ip;       // first IPv4 address, dotted decimal
    std::string mask;     // its mask
    std::string gateway;  // the default route's gateway through the adapter, else 0.0.0.0
    int position = -1;    // place in the adapter list
    std::string name;     // interface name
};

// The first adapter after the given position (-1: from the start) whose address is not
// 0.0.0.0, with its texts; its position, or -1 when there is none.
int GetAdapterInfo(std::string& mac, std::string& ip, std::string& mask, std::string& gateway, int after);
// Appends every adapter GetAdapterInfo yields.
void GetAdapters(std::vector<CNetAdapter>& adapters);
int GetAdapterCount();
// The interface index of the adapter whose subnet holds the address; -1 when none. Adapters
// with a mask that holds no subnet (first octet not 255, last above 252) are passed over.
int GetAdapterIndexForIp(const std::string& ip);
// The local source address of the route toward the address, as the kernel chooses it; the empty
// text when only a default route leads there.
std::string GetLocalIpForAddress(const std::string& ip);
// The reader functions read the reader record of the store given.
// Whether the reader's "IpAdress" lies in a local adapter's subnet; true for an address that is
// empty, 0.0.0.0 or 1.1.1.1. A reader "Subnet" that holds no subnet gives false, and so does a
// store that cannot be read (its lock not had: traced).
bool IsReaderOnSameSubnet(CCache& cache, uint32_t reader);
// GetLocalIpForAddress of the reader's "IpAdress"; the empty text when the store cannot be read.
std::string GetLocalIpForReader(CCache& cache, uint32_t reader);
// The local adapter through which raw frames reach the reader at ip: its interface index, with
// its address, MAC and interface name; -1 when none is found or the store cannot be read.
int FindAdapterForReader(CCache& cache, uint32_t reader, const std::string& ip, std::string& localIp,
                         std::string& localMac, std::string& adapterName);
// The MAC of the address in the ARP table (upper case), or the empty text.
std::string ArpLookup(const std::string& ip);
// Adds a dynamic ARP entry for the address on the adapter whose subnet holds ip (needs root);
// false when no adapter serves it, the MAC is malformed or the system refuses.
bool AddArpEntry(const std::string& ip, const std::string& mac, uint32_t addressNetworkOrder);
// Deletes the ARP entry of the address; false when no adapter serves it or the system refuses.
bool DeleteArpEntry(const std::string& ip, const std::string& mac);

// The IPv4 header checksum (RFC 791) of the header at frame bytes 14-33, whose checksum field
// must be 0; returned as a number to be written big-endian. A header holding its right checksum
// gives 0.
uint16_t IpHeaderChecksum(const uint8_t* frame);
// The UDP checksum (RFC 768) over the pseudo-header of the frame's addresses (bytes 26-33),
// its ports (bytes 34-37), the length and the payload, an odd length padded with a zero byte;
// returned as a number to be written big-endian. A computed 0 is returned as 0xFFFF.
uint16_t UdpChecksum(const uint8_t* frame, const uint8_t* payload, size_t length);
// The packet-capture library is linked into the program, so it is never missing; whether it can
// be used (permissions, devices) shows when a capture is opened.
bool IsWinPcapMissing();

}  // namespace Ravik2
