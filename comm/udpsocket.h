#pragma once
// The UDP socket through which device messages travel: receive sockets bound to the tool's ports,
// and a send socket for the queued datagrams. Receiving never blocks; sending waits at most
// 100 ms for the socket to become writable. Failures are logged and reported as false or 0.
//
// A datagram for 255.255.255.255 goes out once through every adapter interface (each IPv4
// interface that is up and not loopback, whatever number of addresses it has), with or without a
// default route: Linux on its own sends the limited broadcast only through the default route's
// interface, and not at all without one. A request that names the address to answer to (its
// "ReplyIP" element) names in each copy the address that copy leaves from.
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace RavikNG {

// One queued outgoing datagram.
struct TX_MSG {
    static constexpr size_t TextSize = 1024;  // with its NUL

    char text[TextSize] = {};
    char device[20] = {};  // id text of the destination device
    uint32_t length = 0;   // bytes to send: the text's length plus its NUL
    sockaddr_in destination = {};

    // Copies the text (up to its first NUL) with its NUL and sets length. A text longer than 1023
    // characters does not fit: false, logged, and the record is left unchanged.
    bool SetText(std::string_view message);
};

// A local network adapter: an IPv4 interface that is up and not loopback, with one of its
// addresses. An interface with several addresses is listed once per address (same index).
struct CAdapter {
    std::string name;
    unsigned index = 0;  // interface index
    std::string ip;      // dotted decimal
    in_addr address = {};
};
// The adapters in the order the system lists them; empty when they cannot be read.
std::vector<CAdapter> ListAdapters();

class CUcp {
public:
    CUcp() = default;
    CUcp(const CUcp&) = delete;
    CUcp& operator=(const CUcp&) = delete;
    ~CUcp() { Close(); }

    // A datagram socket bound to the port on every local address, broadcast allowed, with a
    // receive buffer of 655,350 bytes. Fails (logged) when the port is held by another socket.
    bool OpenRx(uint16_t port);
    // A datagram socket, not bound; broadcast allowed when asked.
    bool OpenTx(bool broadcast);
    // Receives one waiting datagram into buffer (at most capacity bytes; the data is not
    // terminated): its byte count, 0 when none is waiting, -1 on a receive error. Never waits.
    int Recv(char* buffer, size_t capacity, sockaddr_in* sender);
    // Sends msg.length bytes of msg.text to msg.destination; true when exactly that many were sent
    // (for 255.255.255.255: one copy per interface, true when at least one went out; each
    // interface that fails is logged).
    bool Send(const TX_MSG& msg);
    void Close();

    int Handle() const { return m_socket; }

private:
    bool Create(bool broadcast);
    bool WaitWritable();
    bool SendBroadcast(const TX_MSG& msg);
    int m_socket = -1;
};

}  // namespace RavikNG
