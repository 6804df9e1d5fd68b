/*
 * Ties the communication layer to the machine it runs on. Two function-local statics, each built
 * at first use, hand out the libpcap entry points and the set of network callbacks for the rest of
 * the program. The callbacks ask the core's helpers or the system at each call, and nothing is
 * cached here. Byte order differs by path: the route and neighbour callbacks take an address in
 * network order, while the mask search compares in host order.
 */
#include "comm/platform.h"

#include <arpa/inet.h>
#include <unistd.h>

#include "core/log.h"
#include "core/netutil.h"
#include "core/numbers.h"

namespace Ravik2 {

const PcapFunctions& Libpcap() {
    static const PcapFunctions functions{&pcap_findalldevs, &pcap_freealldevs, &pcap_open_live,
                                         &pcap_sendpacket,  &pcap_close,       &pcap_geterr,
                                         &pcap_datalink};
    return functions;
}

}  // namespace Ravik2

namespace RavikNG {
namespace {

uint32_t HostOrder(const std::string& dotted) {
    in_addr address{};
    return inet_pton(AF_INET, dotted.c_str(), &address) == 1 ? ntohl(address.s_addr) : 0;
}

std::vector<MasterNetwork::Adapter> MachineAdapters() {
    std::vector<MasterNetwork::Adapter> result;
    std::vector<Ravik2::CNetAdapter> adapters;
    Ravik2::GetAdapters(adapters);
    for (const Ravik2::CNetAdapter& adapter : adapters) result.push_back({adapter.ip, adapter.mask});
    return result;
}

std::string MachinePreferredSource(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return Ravik2::GetLocalIpForAddress(text);
}

bool MachineArpEntry(const std::string& ip, const std::string& mac, uint32_t address) {
    // A broadcast, network or zero address never gets a neighbour entry: it would outlive the
    // program and turn every other program's broadcasts into unicasts to one device.
    const uint32_t host = ntohl(address);
    // Calling MachineNetwork() from one of its own callbacks works because the static is complete
    // before anyone can reach the callback through it.
    if (Ravik2::CheckHostAddress(host, LocalMaskAround(MachineNetwork(), host)) !=
        Ravik2::HostAddressError::None) {
        Ravik2::Trace("No neighbour entry for %s: no device can have that address\n", ip.c_str());
        return false;
    }
    return Ravik2::AddArpEntry(ip, mac, address);
}

bool MachineHostName(std::string& name) {
    // The length passed leaves the last zeroed byte alone, so a cut name still ends in a
    // terminator.
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return false;
    name = buffer;
    return true;
}

}  // namespace

const MasterNetwork& MachineNetwork() {
    static const MasterNetwork network{MachineAdapters, MachinePreferredSource, MachineArpEntry,
                                       MachineHostName};
    return network;
}

uint32_t LocalMaskAround(const MasterNetwork& network, uint32_t address) {
    for (const MasterNetwork::Adapter& adapter : network.adapters()) {
        const uint32_t ip = HostOrder(adapter.address);
        const uint32_t mask = HostOrder(adapter.mask);
        // For example, ip 0x0A000005 with mask 0xFFFFFF00 holds address 0x0A000063, since both
        // mask to 0x0A000000. A zero mask would match every address, hence its exclusion. With
        // overlapping subnets the first adapter wins.
        if (ip != 0 && mask != 0 && Ravik2::IsContiguousMask(mask) && (ip & mask) == (address & mask))
            return mask;
    }
    return 0;
}

std::time_t SystemClock() {
    return std::time(nullptr);
}

}  // namespace RavikNG
