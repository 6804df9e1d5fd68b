/*
 * Answers questions about the PC's IPv4 network from live kernel data: getifaddrs lists the
 * interfaces, while route netlink requests read routes and read or change ARP entries. NetlinkTalk
 * carries every netlink exchange; ReadRoutes, ArpLookup and ChangeNeighbour build requests for it
 * and decode replies through Attributes. No adapter or route data is kept between calls, so
 * successive calls can see different configurations. The reader functions copy fields from the
 * store under its lock, then do their network work after that block. Addresses stay in network
 * byte order internally and become dotted text at the public functions. Two checksum functions
 * work on raw frame bytes alone.
 */
#include "core/netutil.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "core/cache.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/storenames.h"
#include "core/storeread.h"
#include "core/trace.h"

namespace Ravik2 {
namespace {

std::string Dotted(uint32_t networkOrder) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{networkOrder};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// inet_pton accepts only complete dotted-decimal text, so an empty string or a host name fails.
// networkOrder is left untouched on failure.
bool ParseIp(const std::string& text, uint32_t& networkOrder) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
    networkOrder = address.s_addr;
    return true;
}

std::string MacText(const unsigned char* bytes) {
    // Six pairs of digits, five colons and the terminating zero make exactly 18 characters.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text;
}

// A mask that holds a subnet: 255 as its first octet and at most 252 as its last.
bool IsSubnetMask(uint32_t maskNetworkOrder) {
    uint32_t mask = ntohl(maskNetworkOrder);
    return (mask >> 24) == 255 && (mask & 0xFF) <= 252;
}

// One request over a route netlink socket. Every reply message goes to the callback; the result
// is false when the socket fails, the kernel reports an error, or no answer comes in time.
bool NetlinkTalk(nlmsghdr* request, const std::function<void(const nlmsghdr*)>& onMessage) {
    // Each call opens its own socket, so replies to an earlier request cannot mix with this one.
    // The return after a failed open is the only one that skips the close at the end.
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return false;
    // The zeroed nl_pid addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    request->nlmsg_seq = 1;
    bool ok =
        sendto(fd, request, request->nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0;
    bool done = false;
    std::vector<char> buffer(32768);
    while (ok && !done) {
        pollfd pfd{fd, POLLIN, 0};
        // The two-second limit applies to each wait, not to the whole exchange, so a long dump may
        // take longer in total. On a timeout the callback may already have received part of the
        // answer.
        if (poll(&pfd, 1, 2000) <= 0) {
            ok = false;
            break;
        }
        ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            ok = false;
            break;
        }
        // One datagram can carry several messages. NLMSG_NEXT also lowers got by the aligned
        // message size, which is what ends the loop. The buffer is reused by the next recv, so a
        // callback must copy what it wants to keep.
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data());
             NLMSG_OK(message, static_cast<size_t>(got)); message = NLMSG_NEXT(message, got)) {
            if (message->nlmsg_type == NLMSG_DONE) {
                done = true;
            } else if (message->nlmsg_type == NLMSG_ERROR) {
                // An error message with code 0 is the acknowledgement asked for with NLM_F_ACK, so
                // it ends the exchange as a success.
                auto* error = static_cast<nlmsgerr*>(NLMSG_DATA(message));
                ok = error->error == 0;
                done = true;
            } else {
                onMessage(message);
                // The parts of a dump carry NLM_F_MULTI and end with NLMSG_DONE. A message without
                // the flag is the whole answer; waiting for more would run into the timeout and
                // report a failure.
                if (!(message->nlmsg_flags & NLM_F_MULTI)) done = true;
            }
        }
    }
    close(fd);
    return ok;
}

// Appends one attribute at the aligned end of the message and advances nlmsg_len, so nlmsg_len
// must already cover the fixed header. A 4-byte address takes 8 bytes: a route request grows from
// 28 to 36. When the attribute does not fit in capacity, the message stays unchanged and the
// caller is not told.
void AddAttribute(nlmsghdr* message, size_t capacity, unsigned short type, const void* data, size_t length) {
    size_t attributeLength = RTA_LENGTH(length);
    if (NLMSG_ALIGN(message->nlmsg_len) + RTA_ALIGN(attributeLength) > capacity) return;
    auto* attribute =
        reinterpret_cast<rtattr*>(reinterpret_cast<char*>(message) + NLMSG_ALIGN(message->nlmsg_len));
    attribute->rta_type = type;
    attribute->rta_len = static_cast<unsigned short>(attributeLength);
    std::memcpy(RTA_DATA(attribute), data, length);
    message->nlmsg_len = NLMSG_ALIGN(message->nlmsg_len) + RTA_ALIGN(attributeLength);
}

// The attributes of a route or neighbour message by type.
std::map<unsigned short, const rtattr*> Attributes(const nlmsghdr* message, size_t headerLength) {
    // The map points into the message, so it may be used only while the receive buffer is intact.
    // When a type occurs twice, emplace keeps the first.
    std::map<unsigned short, const rtattr*> found;
    // Bytes left after the fixed headers. For a 52-byte route message this is 52 - (16 + 12) = 24;
    // RTA_NEXT counts it down and RTA_OK stops at the end.
    int length = static_cast<int>(message->nlmsg_len) - static_cast<int>(NLMSG_LENGTH(headerLength));
    for (auto* attribute = reinterpret_cast<const rtattr*>(static_cast<const char*>(NLMSG_DATA(message)) +
                                                           NLMSG_ALIGN(headerLength));
         RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length))
        found.emplace(attribute->rta_type, attribute);
    return found;
}

// Returns 0 both for a missing attribute and for one that is not 4 bytes long, so callers treat 0
// as "no address". memcpy avoids relying on the alignment of the payload.
uint32_t AttributeAddress(const std::map<unsigned short, const rtattr*>& attributes, unsigned short type) {
    auto found = attributes.find(type);
    if (found == attributes.end() || RTA_PAYLOAD(found->second) != 4) return 0;
    uint32_t address;
    std::memcpy(&address, RTA_DATA(found->second), 4);
    return address;
}

// Request laid out as it goes over the socket. The trailing array is room for AddAttribute; only
// the first nlmsg_len bytes are sent.
struct RouteRequest {
    nlmsghdr header;
    rtmsg route;
    char attributes[64];
};

// Addresses are in network byte order, with 0 for an attribute the kernel did not send. A
// prefixLength of 0 marks a default route.
struct Route {
    uint32_t destination = 0, gateway = 0, preferredSource = 0;
    int prefixLength = 0, interfaceIndex = 0;
};

// The unicast routes of the main table.
bool ReadRoutes(std::vector<Route>& routes) {
    RouteRequest request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    // NLM_F_DUMP requests the whole table instead of a single lookup. If the exchange breaks off,
    // routes keeps the entries that had arrived and the result is false.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.route.rtm_family = AF_INET;
    return NetlinkTalk(&request.header, [&](const nlmsghdr* message) {
        if (message->nlmsg_type != RTM_NEWROUTE) return;
        auto* route = static_cast<const rtmsg*>(NLMSG_DATA(message));
        if (route->rtm_table != RT_TABLE_MAIN || route->rtm_type != RTN_UNICAST) return;
        auto attributes = Attributes(message, sizeof(rtmsg));
        Route entry;
        entry.prefixLength = route->rtm_dst_len;
        entry.destination = AttributeAddress(attributes, RTA_DST);
        entry.gateway = AttributeAddress(attributes, RTA_GATEWAY);
        entry.preferredSource = AttributeAddress(attributes, RTA_PREFSRC);
        if (auto found = attributes.find(RTA_OIF);
            found != attributes.end() && RTA_PAYLOAD(found->second) == 4)
            std::memcpy(&entry.interfaceIndex, RTA_DATA(found->second), 4);
        routes.push_back(entry);
    });
}

uint32_t PrefixMask(int prefixLength) {
    // The two ends are handled apart because shifting a 32-bit value by 32 is undefined. For 24,
    // 0xFFFFFFFF >> 24 is 0xFF, whose complement 0xFFFFFF00 is 255.255.255.0.
    return prefixLength <= 0 ? 0 : htonl(prefixLength >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLength));
}

// ip and mask are in network byte order. index is the kernel's interface index, not the place in
// the list; mac stays all zero when no 6-byte hardware address is reported.
struct Adapter {
    std::string name;
    int index = 0;
    uint32_t ip = 0, mask = 0;
    unsigned char mac[6] = {};
};

// The IPv4 adapters that are up, loopback excepted, in interface order, each with its first
// address.
bool ReadAdapters(std::vector<Adapter>& adapters) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    // Hardware addresses come as separate AF_PACKET entries, so they are collected by name and
    // joined to the adapters after the walk, whatever the order of the list. The pointers refer to
    // memory owned by list.
    std::map<std::string, const unsigned char*> macs;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // getifaddrs reports a null address for an interface that has none.
        if (!entry->ifa_addr) continue;
        if (entry->ifa_addr->sa_family == AF_PACKET) {
            auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            if (link->sll_halen == 6) macs[entry->ifa_name] = link->sll_addr;
            continue;
        }
        if (entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask) continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        if (std::any_of(adapters.begin(), adapters.end(),
                        [&](const Adapter& a) { return a.name == entry->ifa_name; }))
            continue;
        Adapter adapter;
        adapter.name = entry->ifa_name;
        adapter.index = static_cast<int>(if_nametoindex(entry->ifa_name));
        adapter.ip = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        adapter.mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        adapters.push_back(adapter);
    }
    for (auto& adapter : adapters)
        if (auto found = macs.find(adapter.name); found != macs.end())
            std::memcpy(adapter.mac, found->second, 6);
    // Must come after the MAC bytes are copied, since macs points into this list.
    freeifaddrs(list);
    std::stable_sort(adapters.begin(), adapters.end(),
                     [](const Adapter& a, const Adapter& b) { return a.index < b.index; });
    return true;
}

// The first adapter whose subnet holds the address. Adapters without an address, and those
// whose mask holds no subnet (a /31 or /32 link), are passed over.
const Adapter* AdapterFor(const std::vector<Adapter>& adapters, uint32_t address) {
    for (const auto& adapter : adapters) {
        if (adapter.ip == 0 || !IsSubnetMask(adapter.mask)) continue;
        if ((adapter.ip & adapter.mask) == (address & adapter.mask)) return &adapter;
    }
    return nullptr;
}

// Neighbour counterpart of RouteRequest. An address and a MAC attribute take 8 + 12 of the 64
// spare bytes.
struct NeighbourRequest {
    nlmsghdr header;
    ndmsg neighbour;
    char attributes[64];
};

bool ChangeNeighbour(uint16_t type, uint16_t flags, int interfaceIndex, uint32_t address,
                     const unsigned char* mac) {
    NeighbourRequest request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
    request.header.nlmsg_type = type;
    // NLM_F_ACK makes the kernel answer a successful change too. Without it, success would be
    // silent and NetlinkTalk would time out and return false.
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | flags;
    request.neighbour.ndm_family = AF_INET;
    request.neighbour.ndm_ifindex = interfaceIndex;
    request.neighbour.ndm_state = NUD_REACHABLE;  // a dynamic entry
    AddAttribute(&request.header, sizeof request, NDA_DST, &address, 4);
    if (mac) AddAttribute(&request.header, sizeof request, NDA_LLADDR, mac, 6);
    return NetlinkTalk(&request.header, [](const nlmsghdr*) {});
}

// Adds the bytes as big-endian 16-bit words, a last odd byte as the high half: 12 34 56 gives
// 0x1234 + 0x5600 = 0x6834. Sums may be chained through sum only if every block but the last has
// even length. Carries gather in the upper half; even 65535 bytes stay below 2^31.
uint32_t OnesComplementSum(const uint8_t* bytes, size_t length, uint32_t sum = 0) {
    for (size_t i = 0; i + 1 < length; i += 2) sum += static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (length % 2) sum += static_cast<uint32_t>(bytes[length - 1] << 8);
    return sum;
}

// Adds the carries back until 16 bits remain, then complements. 0x2479C becomes 0x479C + 2 =
// 0x479E, which returns 0xB861.
uint16_t Fold(uint32_t sum) {
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

}  // namespace

int GetAdapterInfo(std::string& mac, std::string& ip, std::string& mask, std::string& gateway, int after) {
    std::vector<Adapter> adapters;
    if (!ReadAdapters(adapters)) return -1;
    // Any negative after starts at position 0. Passing the returned position back in steps through
    // the list, which is read afresh on every call.
    for (int position = std::max(after + 1, 0); position < static_cast<int>(adapters.size()); ++position) {
        const Adapter& adapter = adapters[position];
        if (adapter.ip == 0) continue;
        std::vector<Route> routes;
        ReadRoutes(routes);
        uint32_t defaultGateway = 0;
        for (const auto& route : routes)
            if (route.prefixLength == 0 && route.interfaceIndex == adapter.index && route.gateway) {
                defaultGateway = route.gateway;
                break;
            }
        mac = MacText(adapter.mac);
        ip = Dotted(adapter.ip);
        mask = Dotted(adapter.mask);
        gateway = Dotted(defaultGateway);
        return position;
    }
    return -1;
}

void GetAdapters(std::vector<CNetAdapter>& adapters) {
    std::vector<Adapter> named;
    ReadAdapters(named);
    CNetAdapter adapter;
    for (int position = -1; (position = GetAdapterInfo(adapter.mac, adapter.ip, adapter.mask, adapter.gateway,
                                                       position)) >= 0;) {
        adapter.position = position;
        // The names come from a separate, earlier read of the interfaces, so the position is
        // checked against that list's size.
        adapter.name = position < static_cast<int>(named.size()) ? named[position].name : "";
        adapters.push_back(adapter);
    }
}

int GetAdapterCount() {
    std::vector<CNetAdapter> adapters;
    GetAdapters(adapters);
    return static_cast<int>(adapters.size());
}

int GetAdapterIndexForIp(const std::string& ip) {
    uint32_t address = 0;
    std::vector<Adapter> adapters;
    if (!ParseIp(ip, address) || !ReadAdapters(adapters)) return -1;
    const Adapter* adapter = AdapterFor(adapters, address);
    return adapter ? adapter->index : -1;
}

std::string GetLocalIpForAddress(const std::string& ip) {
    uint32_t address = 0;
    if (!ParseIp(ip, address) || address == 0) return "";
    std::vector<Route> routes;
    if (!ReadRoutes(routes)) return "";
    bool routed = std::any_of(routes.begin(), routes.end(), [&](const Route& route) {
        uint32_t mask = PrefixMask(route.prefixLength);
        return route.prefixLength > 0 && (route.destination & mask) == (address & mask);
    });
    if (!routed) return "";

    // The kernel's own choice of route and source address toward the destination.
    RouteRequest request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    request.header.nlmsg_type = RTM_GETROUTE;
    // Without NLM_F_DUMP the kernel looks up the one route it would use for the full 32-bit
    // destination and answers with a single message.
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.route.rtm_family = AF_INET;
    request.route.rtm_dst_len = 32;
    AddAttribute(&request.header, sizeof request, RTA_DST, &address, 4);
    uint32_t source = 0;
    NetlinkTalk(&request.header, [&](const nlmsghdr* message) {
        if (message->nlmsg_type == RTM_NEWROUTE)
            source = AttributeAddress(Attributes(message, sizeof(rtmsg)), RTA_PREFSRC);
    });
    return source ? Dotted(source) : "";
}

namespace {

// Unknown is kept apart from Other so that FindAdapterForReader gives up when the store is not
// readable instead of searching by gateway or route.
enum class ReaderSubnet { Same, Other, Unknown };

// Whether the reader's "IpAdress" lies in a local adapter's subnet; Unknown when the store
// could not be read.
ReaderSubnet CheckReaderSubnet(CCache& cache, uint32_t reader) {
    std::string ip, subnet;
    {
        // The lock object lives only in this block; the fields are copied out so that the adapter
        // walk below runs after its end.
        CLPSingleLock lock;
        if (!LockStore(lock, "IsReaderOnSameSubnet")) return ReaderSubnet::Unknown;
        ip = Text(cache, reader, "IpAdress");
        subnet = Text(cache, reader, "Subnet");
    }
    // These addresses count as local before "Subnet" is looked at, so an invalid mask does not
    // matter for them.
    if (ip == "1.1.1.1" || ip == "0.0.0.0" || ip.empty()) return ReaderSubnet::Same;
    uint32_t address = 0, readerMask = 0;
    bool addressOk = ParseIp(ip, address);
    bool maskOk = ParseIp(subnet, readerMask) && IsSubnetMask(readerMask);
    std::string mac, adapterIp, adapterMask, gateway;
    for (int position = -1;
         (position = GetAdapterInfo(mac, adapterIp, adapterMask, gateway, position)) >= 0;) {
        // The reader's own mask only has to be valid; it takes no part in the comparison below.
        if (!maskOk) {
            TraceObject(cache, reader, "Subnet not valid - Reader not on same Subnet\n");
            return ReaderSubnet::Other;
        }
        uint32_t local = 0, mask = 0;
        if (!addressOk || !ParseIp(adapterIp, local) || !ParseIp(adapterMask, mask)) continue;
        if ((address & mask) == (local & mask)) {
            TraceObject(cache, reader, "Check Server vs Reader - Reader on same Subnet\n");
            return ReaderSubnet::Same;
        }
    }
    return ReaderSubnet::Other;
}

}  // namespace

bool IsReaderOnSameSubnet(CCache& cache, uint32_t reader) {
    return CheckReaderSubnet(cache, reader) == ReaderSubnet::Same;
}

std::string GetLocalIpForReader(CCache& cache, uint32_t reader) {
    std::string ip;
    {
        CLPSingleLock lock;
        if (!LockStore(lock, "GetLocalIpForReader")) return "";
        ip = Text(cache, reader, "IpAdress");
    }
    return GetLocalIpForAddress(ip);
}

// Chooses a target address, then takes the adapter whose subnet holds it. The target is the
// reader's ip on the same subnet, the default gateway when there is exactly one adapter, and
// otherwise the local source address of the route to the reader. The three output texts are
// written only on success.
int FindAdapterForReader(CCache& cache, uint32_t reader, const std::string& ip, std::string& localIp,
                         std::string& localMac, std::string& adapterName) {
    std::vector<Adapter> adapters;
    if (!ReadAdapters(adapters)) return -1;
    std::string target;
    const ReaderSubnet subnet = CheckReaderSubnet(cache, reader);
    if (subnet == ReaderSubnet::Unknown) return -1;
    if (subnet == ReaderSubnet::Same) {
        target = ip;
    } else {
        int count = GetAdapterCount();
        TraceObject(cache, reader, "CWinPcapTFTPClient::SetClient. Number of Network Adapter:%d", count);
        if (count == 1) {
            std::vector<CNetAdapter> listed;
            GetAdapters(listed);
            // GetAdapters reads the interfaces again, so the size can differ from the count taken
            // above.
            if (listed.empty()) {
                TraceObject(cache, reader,
                            "CWinPcapTFTPClient::SetClient - Error No Default Gateway detected");
                return -1;
            }
            if (listed.size() > 1) {
                TraceObject(cache, reader,
                            "CWinPcapTFTPClient::SetClient - Error more then one Default Gateway detected");
                return -1;
            }
            target = listed[0].gateway;
        } else {
            target = GetLocalIpForReader(cache, reader);
            if (target.empty()) return -1;
        }
    }
    uint32_t address = 0;
    // A target that does not parse, or lies in no adapter's subnet, ends in -1. AdapterFor also
    // passes over /31 and /32 masks, so even a reader judged to be on the same subnet may find no
    // adapter here.
    const Adapter* adapter = ParseIp(target, address) ? AdapterFor(adapters, address) : nullptr;
    if (!adapter) return -1;
    localIp = Dotted(adapter->ip);
    localMac = MacText(adapter->mac);
    adapterName = adapter->name;
    return adapter->index;
}

std::string ArpLookup(const std::string& ip) {
    uint32_t address = 0;
    if (!ParseIp(ip, address)) return "";
    NeighbourRequest request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.neighbour.ndm_family = AF_INET;
    std::string mac;
    NetlinkTalk(&request.header, [&](const nlmsghdr* message) {
        // The dump cannot be cut short from the callback, so once a MAC is found the remaining
        // messages are ignored.
        if (message->nlmsg_type != RTM_NEWNEIGH || !mac.empty()) return;
        auto* neighbour = static_cast<const ndmsg*>(NLMSG_DATA(message));
        // Entries still being resolved or whose resolution failed give no usable MAC.
        if (neighbour->ndm_state & (NUD_INCOMPLETE | NUD_FAILED)) return;
        auto attributes = Attributes(message, sizeof(ndmsg));
        auto lladdr = attributes.find(NDA_LLADDR);
        if (AttributeAddress(attributes, NDA_DST) != address || lladdr == attributes.end() ||
            RTA_PAYLOAD(lladdr->second) < 6)
            return;
        mac = MacText(static_cast<const unsigned char*>(RTA_DATA(lladdr->second)));
    });
    return mac;
}

// ip selects the adapter and appears in the traces, while the entry itself is made for
// addressNetworkOrder. The two are not compared, so the caller must keep them in agreement.
bool AddArpEntry(const std::string& ip, const std::string& mac, uint32_t addressNetworkOrder) {
    int index = GetAdapterIndexForIp(ip);
    if (index == -1) {
        Trace("Fail to find network adapter for %s", ip.c_str());
        return false;
    }
    unsigned char bytes[6] = {};
    if (!ParseMac(mac, ':', bytes)) {
        Trace("Invalid MAC address %s for %s\n", mac.c_str(), ip.c_str());
        return false;
    }
    // The flags together create the entry when it is absent and overwrite it when it exists, so
    // repeating the call updates the MAC.
    if (!ChangeNeighbour(RTM_NEWNEIGH, NLM_F_CREATE | NLM_F_REPLACE, index, addressNetworkOrder, bytes)) {
        Trace("Function CreateIpNetEntry  failed to create an entry for %s at card index %d\n", ip.c_str(),
              index);
        return false;
    }
    Trace("Add Arp entry for %s at adapter index %d\n", ip.c_str(), index);
    return true;
}

bool DeleteArpEntry(const std::string& ip, const std::string& mac) {
    (void)mac;  // the entry is named by its address
    int index = GetAdapterIndexForIp(ip);
    if (index == -1) {
        Trace("Fail to find network adapter for %s", ip.c_str());
        return false;
    }
    uint32_t address = 0;
    // Cannot fail here, because GetAdapterIndexForIp has already parsed the same text.
    ParseIp(ip, address);
    // A kernel refusal, such as for an entry that does not exist, comes back as false.
    if (!ChangeNeighbour(RTM_DELNEIGH, 0, index, address, nullptr)) {
        Trace("Function DeleteIpNetEntry  failed to delete an entry for %s at card index %d\n", ip.c_str(),
              index);
        return false;
    }
    Trace("Delete Arp entry for %s at adapter index %d\n", ip.c_str(), index);
    return true;
}

uint16_t IpHeaderChecksum(const uint8_t* frame) {
    // Skips the 14-byte Ethernet header and covers 20 bytes, an IPv4 header without options.
    return Fold(OnesComplementSum(frame + 14, 20));
}

uint16_t UdpChecksum(const uint8_t* frame, const uint8_t* payload, size_t length) {
    const size_t udpLength = length + 8;
    // Holds the 12-byte pseudo-header followed by the 8-byte UDP header. Its even size lets the
    // payload sum continue from it without shifting bytes.
    uint8_t pseudo[20] = {};
    std::memcpy(pseudo, frame + 26, 8);  // source and destination addresses
    pseudo[9] = 17;                      // protocol
    // The length goes in big-endian: a 300-byte payload gives 308, stored as 0x01 0x34. Only 16
    // bits are kept, so length must not exceed 65527.
    pseudo[10] = static_cast<uint8_t>(udpLength >> 8);
    pseudo[11] = static_cast<uint8_t>(udpLength);
    std::memcpy(pseudo + 12, frame + 34, 4);  // ports
    pseudo[16] = pseudo[10];                  // UDP length; the checksum field counts as 0
    pseudo[17] = pseudo[11];
    uint16_t sum = Fold(OnesComplementSum(payload, length, OnesComplementSum(pseudo, sizeof pseudo)));
    // In UDP over IPv4 a checksum field of 0 means that none was computed. 0xFFFF stands for the
    // same value in ones' complement arithmetic.
    return sum == 0 ? 0xFFFF : sum;
}

bool IsWinPcapMissing() {
    return false;
}

}  // namespace Ravik2
