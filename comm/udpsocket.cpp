#include "comm/udpsocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/log.h"

namespace RavikNG {

bool TX_MSG::SetText(std::string_view message) {
    size_t nul = message.find('\0');
    if (nul != std::string_view::npos) message = message.substr(0, nul);
    if (message.size() >= TextSize) {
        Ravik2::Trace("TX_MSG::SetText -- message of %zu characters does not fit, not sent", message.size());
        return false;
    }
    std::memcpy(text, message.data(), message.size());
    std::memset(text + message.size(), 0, TextSize - message.size());
    length = static_cast<uint32_t>(message.size() + 1);
    return true;
}

std::vector<CAdapter> ListAdapters() {
    std::vector<CAdapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
        if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
        CAdapter adapter;
        adapter.address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr;
        if (adapter.address.s_addr == INADDR_ANY) continue;
        adapter.name = it->ifa_name;
        adapter.index = if_nametoindex(it->ifa_name);
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &adapter.address, ip, sizeof ip);
        adapter.ip = ip;
        adapters.push_back(adapter);
    }
    freeifaddrs(list);
    return adapters;
}

namespace {

// The datagram of the record (its length bytes), with the value of its "ReplyIP" element, when it
// has one, replaced by the address; unchanged when the result would not fit a record.
std::string WithReplyAddress(const TX_MSG& msg, const std::string& address) {
    const std::string text(msg.text, msg.length);
    static constexpr std::string_view kOpen = "<ReplyIP>", kClose = "</ReplyIP>";
    size_t start = text.find(kOpen);
    size_t end = start == std::string::npos ? start : text.find(kClose, start + kOpen.size());
    if (end == std::string::npos) return text;
    start += kOpen.size();
    std::string copy = text.substr(0, start) + address + text.substr(end);
    if (copy.size() > TX_MSG::TextSize) {
        Ravik2::Trace("CUcp::Send broadcast -- no room for ReplyIP %s, sent as queued\n", address.c_str());
        return text;
    }
    return copy;
}

}  // namespace

// A fresh datagram socket, with broadcast allowed when asked; closed again on failure.
bool CUcp::Create(bool broadcast) {
    Close();
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        Ravik2::Trace("Allocating socket failed. Error: %d\n", errno);
        return false;
    }
    int on = 1;
    if (broadcast && setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        Ravik2::Trace("Fail to set SO_BROADCAST. Error: %d\n", errno);
        Close();
        return false;
    }
    return true;
}

bool CUcp::OpenRx(uint16_t port) {
    if (!Create(true)) return false;
    int rcvbuf = 655350;
    if (setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf) != 0) {
        Close();
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "Allocating socket failed. Error: %d", errno);
        Ravik2::Trace("Fail to bind socket: %s", reason);
        Close();
        return false;
    }
    return true;
}

bool CUcp::OpenTx(bool broadcast) {
    return Create(broadcast);
}

int CUcp::Recv(char* buffer, size_t capacity, sockaddr_in* sender) {
    pollfd p{m_socket, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 || (ready > 0 && (p.revents & POLLNVAL))) {
        Ravik2::Trace("CUcp::Recv select failed. Error returned %d \n", ready < 0 ? errno : EBADF);
        return 0;
    }
    if (ready == 0) return 0;
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    ssize_t n =
        recvfrom(m_socket, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (sender) *sender = from;
    return static_cast<int>(n);
}

bool CUcp::WaitWritable() {
    pollfd p{m_socket, POLLOUT, 0};
    int ready = poll(&p, 1, 100);
    if (ready < 0 || (ready > 0 && (p.revents & POLLNVAL))) {
        Ravik2::Trace("CUcp::Send failed. Error returned %d \n", ready < 0 ? errno : EBADF);
        return false;
    }
    if (ready == 0) {
        Ravik2::Trace("CUcp::Send select function fail :timeout exired\n");
        return false;
    }
    return true;
}

bool CUcp::Send(const TX_MSG& msg) {
    if (msg.length > TX_MSG::TextSize) return false;
    if (!WaitWritable()) return false;
    if (msg.destination.sin_addr.s_addr == htonl(INADDR_BROADCAST)) return SendBroadcast(msg);
    ssize_t n = sendto(m_socket, msg.text, msg.length, 0, reinterpret_cast<const sockaddr*>(&msg.destination),
                       sizeof msg.destination);
    return n == static_cast<ssize_t>(msg.length);
}

// One copy per interface, sent out of it from its first listed address (IP_PKTINFO), so that the
// broadcast needs no default route and reaches every attached network. An interface with several
// addresses gets one copy only: a device would otherwise answer each copy. A request that names
// the address to answer to ("ReplyIP") names in each copy the address that copy leaves from: a
// device can always answer to the network it heard the request on, where the address of another
// adapter may be out of its reach.
bool CUcp::SendBroadcast(const TX_MSG& msg) {
    bool sent = false;
    std::vector<unsigned> used;
    for (const CAdapter& adapter : ListAdapters()) {
        if (std::find(used.begin(), used.end(), adapter.index) != used.end()) continue;
        used.push_back(adapter.index);
        const std::string copy = WithReplyAddress(msg, adapter.ip);
        iovec iov{const_cast<char*>(copy.data()), copy.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr header{};
        header.msg_name = const_cast<sockaddr_in*>(&msg.destination);
        header.msg_namelen = sizeof msg.destination;
        header.msg_iov = &iov;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* cmsg = CMSG_FIRSTHDR(&header);
        cmsg->cmsg_level = IPPROTO_IP;
        cmsg->cmsg_type = IP_PKTINFO;
        cmsg->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = static_cast<int>(adapter.index);
        info.ipi_spec_dst = adapter.address;
        std::memcpy(CMSG_DATA(cmsg), &info, sizeof info);
        ssize_t n = sendmsg(m_socket, &header, 0);
        if (n == static_cast<ssize_t>(copy.size()))
            sent = true;
        else
            Ravik2::Trace("CUcp::Send broadcast through %s failed. Error returned %d \n",
                          adapter.name.c_str(), n < 0 ? errno : 0);
    }
    if (!sent) Ravik2::Trace("CUcp::Send broadcast left through no adapter\n");
    return sent;
}

void CUcp::Close() {
    if (m_socket >= 0) close(m_socket);
    m_socket = -1;
}

}  // namespace RavikNG
