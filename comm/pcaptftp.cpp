/*
 * Sends TFTP packets as hand-built Ethernet frames through libpcap and falls back to a plain
 * socket transport when frames cannot be used. SetClient stores the device address, opens the
 * capture device its route leaves through and picks the destination MAC: the device's own on the
 * local link, the gateway's beyond it. Open then binds a UDP socket, whose port becomes the source
 * port of the frames, so it has to run before anything is sent. SendRaw and SendPacket both pass
 * through SendData, which builds the headers from that stored state. CreateTftpClient runs this
 * sequence and decides between frames, sockets and giving up.
 */
#include "comm/pcaptftp.h"

#include <arpa/inet.h>
#include <net/route.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "comm/tftpsocket.h"
#include "core/hextext.h"
#include "core/log.h"
#include "core/netutil.h"

namespace Ravik2 {

namespace {

constexpr size_t kFrameHeader = 42;         // Ethernet 14, IPv4 20, UDP 8
// 65535 less 20 bytes of IPv4 header and 8 of UDP header leaves 65507 bytes.
constexpr size_t kMaxPayload = 65535 - 28;  // what the IPv4 total length can carry
constexpr int kSnapshotLength = 0x10000;
constexpr int kReadTimeoutMs = 1000;

// The identification of the next frame's IPv4 header, for the whole process.
std::atomic<uint16_t> g_identification{4919};

// One line of the kernel's IPv4 routing table (/proc/net/route); addresses in network order.
struct RouteLine {
    std::string interface;
    // A default route has both destination and mask 0.
    uint32_t destination = 0, gateway = 0, mask = 0;
    unsigned flags = 0;
    unsigned metric = 0;
};

// Lines with too few columns are skipped, and an unreadable table gives an empty list. A column
// that is not a number makes std::stoul throw; both callers run this inside their own try block.
std::vector<RouteLine> ReadRouteTable() {
    std::vector<RouteLine> routes;
    std::ifstream in("/proc/thread-self/net/route");
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        RouteLine r;
        std::string destination, gateway, flags, refs, use, metric, mask;
        if (!(fields >> r.interface >> destination >> gateway >> flags >> refs >> use >> metric >> mask))
            continue;
        // The table prints each address as the hexadecimal value of its bytes in memory order.
        r.destination = static_cast<uint32_t>(std::stoul(destination, nullptr, 16));
        r.gateway = static_cast<uint32_t>(std::stoul(gateway, nullptr, 16));
        r.mask = static_cast<uint32_t>(std::stoul(mask, nullptr, 16));
        r.flags = static_cast<unsigned>(std::stoul(flags, nullptr, 16));
        // The metric is printed in decimal, unlike the addresses and flags.
        r.metric = static_cast<unsigned>(std::stoul(metric));
        // Routes that are not up are dropped here, so the route choices below need no such test.
        if (r.flags & RTF_UP) routes.push_back(r);
    }
    return routes;
}

// The route the kernel would take toward the address: the longest prefix, then the lowest metric.
const RouteLine* BestRoute(const std::vector<RouteLine>& routes, uint32_t address) {
    // The result points into the caller's vector, which must outlive it and stay unchanged.
    const RouteLine* best = nullptr;
    for (const RouteLine& r : routes) {
        // A default route has mask 0 and so matches every address, but any longer matching prefix
        // beats it.
        if ((address & r.mask) != r.destination) continue;
        if (!best || ntohl(r.mask) > ntohl(best->mask) || (r.mask == best->mask && r.metric < best->metric))
            best = &r;
    }
    // Null when no route matches; callers must test for it.
    return best;
}

std::string Dotted(uint32_t networkOrder) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{networkOrder};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// The gateway's MAC from the ARP table. A gateway nothing has talked to yet has no entry: one
// empty datagram to its discard port makes the kernel resolve it. The look-ups end early on a
// stop request.
std::string GatewayMac(const std::string& gateway, const CTFTPClient& client) {
    std::string mac = ArpLookup(gateway);
    if (!mac.empty()) return mac;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return mac;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    inet_pton(AF_INET, gateway.c_str(), &to.sin_addr);
    ::sendto(fd, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    // At most 20 waits of 50 ms, so about one second. An empty result can mean no answer or a stop
    // request; the caller tells them apart with IsCancelled.
    for (int i = 0; i < 20 && mac.empty() && !client.IsCancelled(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mac = ArpLookup(gateway);
    }
    return mac;
}

// Why frames cannot be sent, by the result of OpenPcapSocket.
const char* CaptureRefusal(int code) {
    // Meant for failure codes: the default branch takes whatever has no text of its own, such as
    // PCAP_EXCEPTION. The texts are literals, so the pointer stays valid.
    switch (code) {
        case CWinPcapTFTPClient::PCAP_NO_ADAPTER:
            return "no capture device faces the device";
        case CWinPcapTFTPClient::PCAP_OPEN_FAILED:
            return "the capture device cannot be opened";
        case CWinPcapTFTPClient::PCAP_LIST_FAILED:
            return "the capture devices cannot be listed";
        case CWinPcapTFTPClient::PCAP_NOT_ETHERNET:
            return "the link facing the device is not Ethernet";
        default:
            return "libpcap cannot be used";
    }
}

// Writes a host-order value high byte first, as the headers need it: 0x0800 becomes 08 00. Values
// already in network order must not pass through here.
void PutWord(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

}  // namespace

CWinPcapTFTPClient::CWinPcapTFTPClient(const PcapFunctions& pcap) : m_functions(pcap) {}

// Releases the socket and the capture handle; the libpcap functions must still be callable at this
// point.
CWinPcapTFTPClient::~CWinPcapTFTPClient() {
    Close();
}

// On failure m_framesRefusal tells CreateTftpClient what to do next: a text means frames cannot be
// used but sockets may be tried, while an empty one means the base class refused the device or the
// look-up was cancelled.
int CWinPcapTFTPClient::SetClient(uint32_t device, const char* mac, const char* ip, uint16_t port) {
    m_framesRefusal.clear();
    if (CTFTPClient::SetClient(device, mac, ip, port) != TFTP_OPEN_OK) return TFTP_OPEN_FAILED;
    // Must be set before OpenPcapSocket and ChooseDestinationMac, which both look up the route or
    // link by this address.
    m_deviceIp = ip;
    m_serverPort = port;
    // The capture device first: where frames cannot be sent at all, no gateway is looked for.
    ClosePcapSocket();
    const int opened = OpenPcapSocket();
    if (opened != PCAP_OK) {
        m_framesRefusal = CaptureRefusal(opened);
        return CAPTURE_UNUSABLE;
    }
    int chosen = ChooseDestinationMac(mac ? mac : "");
    if (chosen == DEVICE_MAC_UNUSABLE)
        m_framesRefusal = "the device MAC \"" + std::string(mac ? mac : "") + "\" is " + m_unusableMac;
    // The capture handle stays open on this path; Close, the destructor or the next SetClient
    // releases it.
    if (chosen != TFTP_OPEN_OK) return chosen;
    Log("CWinPcapTFTPClient::SetClient. MAC:%s IP:%s Port:%d\n", m_destinationMac.c_str(), m_deviceIp.c_str(),
        port);
    return TFTP_OPEN_OK;
}

// Sets m_destinationMac only on success. Failures on the local link leave their reason in
// m_unusableMac, from which SetClient makes the full text; failures beyond the link write
// m_framesRefusal directly, except for a cancel.
int CWinPcapTFTPClient::ChooseDestinationMac(const char* mac) {
    try {
        m_unusableMac.clear();
        unsigned char bytes[6];
        if (GetAdapterIndexForIp(m_deviceIp) != -1) {
            // On the local link: straight to the device. A frame to no MAC, or to 00:00:00:00:00:00
            // (a device record without its MAC), would never be taken by the device.
            if (!ParseMac(mac, ':', bytes)) {
                Log("CWinPcapTFTPClient::SendData - Fail to convert Dest MAC Address:%s\n", mac);
                m_unusableMac = *mac == '\0' ? "empty" : "malformed";
                return DEVICE_MAC_UNUSABLE;
            }
            if (std::all_of(bytes, bytes + 6, [](unsigned char b) { return b == 0; })) {
                m_unusableMac = "all zero";
                return DEVICE_MAC_UNUSABLE;
            }
            m_destinationMac = mac;
            return TFTP_OPEN_OK;
        }
        // Beyond the link: to the router.
        std::vector<CNetAdapter> adapters;
        GetAdapters(adapters);
        Log("CWinPcapTFTPClient::SetClient. Number of Network Adapter:%d\n",
            static_cast<int>(adapters.size()));
        std::vector<RouteLine> routes = ReadRouteTable();
        std::string gateway;
        // With a single adapter its default gateway is used and must be unique. Otherwise the
        // routing table decides which gateway leads to the device.
        if (adapters.size() == 1) {
            std::vector<uint32_t> gateways;
            for (const RouteLine& r : routes)
                if (r.interface == adapters[0].name && r.destination == 0 && r.mask == 0 &&
                    (r.flags & RTF_GATEWAY))
                    gateways.push_back(r.gateway);
            if (gateways.empty()) {
                Log("CWinPcapTFTPClient::SetClient - Error No Default Gateway detected");
                m_framesRefusal = "no gateway MAC can be chosen: no default gateway";
                return TFTP_OPEN_FAILED;
            }
            if (gateways.size() > 1) {
                Log("CWinPcapTFTPClient::SetClient - Error more then one Default Gateway detected");
                m_framesRefusal = "no gateway MAC can be chosen: more than one default gateway";
                return TFTP_OPEN_FAILED;
            }
            gateway = Dotted(gateways[0]);
        } else {
            in_addr device{};
            inet_pton(AF_INET, m_deviceIp.c_str(), &device);
            const RouteLine* route = BestRoute(routes, device.s_addr);
            // A route without the gateway flag has no router address to use, so the text stays
            // empty and the choice fails below.
            if (route && (route->flags & RTF_GATEWAY)) gateway = Dotted(route->gateway);
            if (gateway.empty()) {
                Log("CWinPcapTFTPClient::SetClient - Error Default Gateway not detected\n");
                m_framesRefusal = "no gateway MAC can be chosen: the route to the device has no gateway";
                return TFTP_OPEN_FAILED;
            }
        }
        std::string gatewayMac = GatewayMac(gateway, *this);
        // Tested before the plain empty case, because a cancelled look-up also returns no MAC and
        // must not be reported as a missing ARP entry.
        if (gatewayMac.empty() && IsCancelled()) {
            Log("CWinPcapTFTPClient::SetClient - cancelled\n");
            return TFTP_OPEN_FAILED;
        }
        if (gatewayMac.empty()) {
            Log("CWinPcapTFTPClient::SetClient - Error Default Gateway not detected\n");
            m_framesRefusal = "no gateway MAC can be chosen: no ARP entry for the gateway " + gateway;
            return TFTP_OPEN_FAILED;
        }
        m_destinationMac = gatewayMac;
        return TFTP_OPEN_OK;
    } catch (const std::exception&) {
        Log("CWinPcapTFTPClient::SetClient - Exception\n");
        m_framesRefusal = "no gateway MAC can be chosen: an exception";
        return TFTP_OPEN_FAILED;
    }
}

int CWinPcapTFTPClient::Open() {
    // A repeated Open replaces the earlier socket instead of leaking it.
    if (m_socket >= 0) ::close(m_socket);
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Address and port stay zero, so the kernel binds to all local addresses and picks a free
    // port; getsockname then overwrites this structure with the port chosen.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    // Bound at once, so that its port is known before anything is sent.
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        if (m_socket >= 0) ::close(m_socket);
        m_socket = -1;
        SetError("Could not create socket.");
        return TFTP_OPEN_FAILED;
    }
    // Kept in host order, since PutWord turns it into network order when a frame is built.
    m_localPort = ntohs(local.sin_port);
    // After a successful SetClient the capture device is already open and is reused.
    if (m_pcap != nullptr) return TFTP_OPEN_OK;
    int result = OpenPcapSocket();
    // Failures keep their PCAP_ code, so the caller can name the reason; TFTP_OPEN_FAILED from the
    // branch above stands for the socket. The bound socket stays open here until Close.
    return result == PCAP_OK ? TFTP_OPEN_OK : result;
}

// Can be called repeatedly: the descriptor is reset to -1 and the capture handle to null.
int CWinPcapTFTPClient::Close() {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    SetIdle();
    return ClosePcapSocket();
}

// Needs m_deviceIp and expects no open handle, since m_pcap is overwritten: SetClient closes the
// old one first and Open calls this only when there is none. Besides the handle it fills the local
// IP, MAC and adapter name used for the frames.
int CWinPcapTFTPClient::OpenPcapSocket() {
    try {
        char error[PCAP_ERRBUF_SIZE] = {};
        pcap_if_t* devices = nullptr;
        if (m_functions.findalldevs(&devices, error) != 0) {
            Log("CWinPcapTFTPClient::OpenPcapSocket - Fail to find adapters 2\n");
            return PCAP_LIST_FAILED;
        }
        // Later failures set this value instead of returning, so that the device list is freed at
        // the end.
        int result = PCAP_OK;
        // The adapter that faces the device: the one its route leaves through.
        in_addr device{};
        inet_pton(AF_INET, m_deviceIp.c_str(), &device);
        std::vector<RouteLine> routes = ReadRouteTable();
        const RouteLine* route = BestRoute(routes, device.s_addr);
        std::vector<CNetAdapter> adapters;
        GetAdapters(adapters);
        const CNetAdapter* adapter = nullptr;
        for (const CNetAdapter& a : adapters)
            if (route && a.name == route->interface) adapter = &a;
        // Also reached when no route leads to the device.
        if (adapter == nullptr) {
            Log("CWinPcapTFTPClient::OpenPcapSocket - Fail to find adapters 3\n");
            result = PCAP_NO_ADAPTER;
        } else {
            m_localIp = adapter->ip;
            m_localMac = adapter->mac;
            m_adapterName = adapter->name;
            const pcap_if_t* match = nullptr;
            // The routing table, the adapter list and libpcap are joined by the interface name,
            // which must be identical in all three.
            for (const pcap_if_t* d = devices; d && !match; d = d->next)
                if (d->name && m_adapterName == d->name) match = d;
            if (match == nullptr) {
                Log("CWinPcapTFTPClient::OpenPcapSocket - Fail to find adapters 4\n");
                result = PCAP_NO_ADAPTER;
            } else {
                m_pcap = m_functions.open_live(match->name, kSnapshotLength, 1, kReadTimeoutMs, error);
                if (m_pcap == nullptr) {
                    Log("CWinPcapTFTPClient::OpenPcapSocket - Fail to open Live Adapter\n");
                    Log("CWinPcapTFTPClient::OpenPcapSocket - %s\n", error);
                    result = PCAP_OPEN_FAILED;
                } else if (const int type = m_functions.datalink(m_pcap); type != DLT_EN10MB) {
                    // A tunnel or PPP link carries IP without an Ethernet header: a frame built
                    // here would arrive as garbage.
                    Log("CWinPcapTFTPClient::OpenPcapSocket - %s is no Ethernet link (link type %d)\n",
                        m_adapterName.c_str(), type);
                    m_functions.close(m_pcap);
                    // Null marks the capture as not open, which Open and SendData test.
                    m_pcap = nullptr;
                    result = PCAP_NOT_ETHERNET;
                }
            }
        }
        // Freed only now, because match points into this list and its name is passed to open_live.
        m_functions.freealldevs(devices);
        return result;
    } catch (const std::exception&) {
        Log("CWinPcapTFTPClient::OpenPcapSocket - Exception\n");
        return PCAP_EXCEPTION;
    }
}

int CWinPcapTFTPClient::ClosePcapSocket() {
    if (m_pcap != nullptr) m_functions.close(m_pcap);
    m_pcap = nullptr;
    return 1;
}

bool CWinPcapTFTPClient::SendRaw(const void* bytes, size_t n) {
    // An empty buffer is a failure here, whereas SendPacket reports an empty packet as sent.
    if (!ReadyToSend(nullptr) || bytes == nullptr || n == 0) return false;
    return SendData(static_cast<const uint8_t*>(bytes), n) == static_cast<int>(n);
}

bool CWinPcapTFTPClient::SendPacket(const CTFTPPacket& packet) {
    if (!ReadyToSend(&packet)) return false;
    // Nothing to transmit counts as success, and no frame is built.
    if (packet.GetLength() == 0) return true;
    return SendData(packet.GetBytes(), static_cast<size_t>(packet.GetLength())) == packet.GetLength();
}

// Wraps n payload bytes in Ethernet, IPv4 and UDP headers and returns n, or a negative code on
// failure. SendRaw and SendPacket compare the result with the payload length, so it must not count
// the headers.
int CWinPcapTFTPClient::SendData(const uint8_t* bytes, size_t n) {
    try {
        if (m_pcap == nullptr) {
            Log("CWinPcapTFTPClient::SendData - Fail to locate Open Live\n");
            SetError("Not connected.");
            return -9;
        }
        // The zero fill matters: header fields not written below, such as the fragment flags and
        // offset, stay 0, and both checksum fields are 0 while their sums are computed.
        std::vector<uint8_t> frame(kFrameHeader + n, 0);
        if (!ParseMac(m_destinationMac, ':', frame.data())) {
            Log("CWinPcapTFTPClient::SendData - Fail to convert Dest MAC Address:%s\n",
                m_destinationMac.c_str());
            return -3;
        }
        // The source MAC follows the destination at bytes 6 to 11.
        if (!ParseMac(m_localMac, ':', frame.data() + 6)) {
            Log("CWinPcapTFTPClient::SendData - Fail to convert Src MAC Address:%s\n", m_localMac.c_str());
            return -4;
        }
        in_addr source{}, destination{};
        // The size limit keeps the 16-bit lengths below from wrapping: 65507 + 28 is exactly
        // 65535, while 65508 + 28 would be stored as 0.
        if (n > kMaxPayload || inet_pton(AF_INET, m_localIp.c_str(), &source) != 1 ||
            inet_pton(AF_INET, m_deviceIp.c_str(), &destination) != 1) {
            Log("CWinPcapTFTPClient::SendData - Fail to send packet\n");
            return -5;
        }
        uint8_t* f = frame.data();
        PutWord(f + 12, 0x0800);
        // IP version 4 with a header of five 32-bit words, that is 20 bytes without options.
        f[14] = 0x45;
        // For a 516-byte payload the IPv4 length is 544, the UDP length further down 524 and the
        // whole frame 558 bytes.
        PutWord(f + 16, static_cast<uint16_t>(n + 28));
        // Atomic because clients on several threads share the counter; it wraps from 65535 to 0.
        uint16_t identification = g_identification.fetch_add(1);
        PutWord(f + 18, identification);
        // Time to live 128, then protocol 17, which is UDP.
        f[22] = 128;
        f[23] = 17;
        // inet_pton already delivered network order, so the address bytes are copied as they are.
        std::memcpy(f + 26, &source.s_addr, 4);
        std::memcpy(f + 30, &destination.s_addr, 4);
        // The port of the socket bound in Open, so the device addresses its replies to that
        // socket.
        PutWord(f + 34, m_localPort);
        PutWord(f + 36, m_serverPort);
        PutWord(f + 38, static_cast<uint16_t>(n + 8));
        if (n > 0) std::memcpy(f + kFrameHeader, bytes, n);
        // Comes after addresses, ports, length and payload are in place, because the UDP checksum
        // covers all of them.
        PutWord(f + 40, UdpChecksum(f, f + kFrameHeader, n));
        // Covers the IPv4 header alone, so every field of that header must be final by now.
        PutWord(f + 24, IpHeaderChecksum(f));
        if (m_functions.sendpacket(m_pcap, f, static_cast<int>(frame.size())) != 0) {
            Log("CWinPcapTFTPClient::SendData - Fail to send packet\n");
            Log("CWinPcapTFTPClient::SendData - %s\n", m_functions.geterr(m_pcap));
            SetError("Fail to send packet.");
            return -5;
        }
        return static_cast<int>(n);
    } catch (const std::exception&) {
        Log("CWinPcapTFTPClient::SendData - Exception\n");
        return -12;
    }
}

// Returns an opened client owned by the caller, or null when the transfer was cancelled, the
// device was refused or the socket transport failed too.
std::unique_ptr<CTFTPClient> CreateTftpClient(const PcapFunctions& pcap, uint32_t device,
                                              const std::string& mac, const std::string& ip, uint16_t port,
                                              const TftpCancelCheck& cancel, CCache* traceStore) {
    auto frames = std::make_unique<CWinPcapTFTPClient>(pcap);
    // Set before SetClient, which may wait for the gateway's ARP entry and has to notice a stop
    // request there.
    frames->SetCancelCheck(cancel);
    frames->SetTraceStore(traceStore);
    std::string why;
    const int set = frames->SetClient(device, mac.c_str(), ip.c_str(), port);
    if (set == TFTP_OPEN_OK) {
        const int opened = frames->Open();
        if (opened == TFTP_OPEN_OK) return frames;
        // Open mixes two sets of codes: TFTP_OPEN_FAILED concerns the socket, any other failure
        // the capture device.
        why = opened == TFTP_OPEN_FAILED ? "no socket" : CaptureRefusal(opened);
    } else if (frames->IsCancelled()) {
        Trace("CReaderManager::CreateTftpClient - device %s: cancelled\n", ip.c_str());
        return nullptr;
    } else if (frames->GetFramesRefusal().empty()) {
        // No refusal text means that the base class rejected the device itself, so the socket
        // transport is not tried.
        Trace("CReaderManager::CreateTftpClient - device %s cannot be served\n", ip.c_str());
        return nullptr;
    } else {
        // A refusal of frames (even the gateway refusal) ends only the frame attempt.
        why = frames->GetFramesRefusal();
    }
    Trace(
        "CReaderManager::CreateTftpClient - raw frames unavailable (%s), using the socket transport for %s\n",
        why.c_str(), ip.c_str());
    // Gives back the port and any capture handle before the second transport opens; the object
    // itself lives until the function returns.
    frames->Close();
    auto sockets = std::make_unique<CWinSocketTFTPClient>();
    sockets->SetCancelCheck(cancel);
    sockets->SetTraceStore(traceStore);
    if (sockets->SetClient(device, mac.c_str(), ip.c_str(), port) != TFTP_OPEN_OK ||
        sockets->Open() != TFTP_OPEN_OK) {
        Trace("CReaderManager::CreateTftpClient - %s\n", sockets->GetLastError());
        return nullptr;
    }
    return sockets;
}

}  // namespace Ravik2
