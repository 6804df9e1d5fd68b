#pragma once
// The server side of the TFTP targets: non-blocking UDP sockets on the loopback interface,
// made once per process, and a drain that empties one and tells who sent to it last.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>

// A bound socket; its port in port.
inline int LoopbackSocket(uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        std::abort();
    port = ntohs(a.sin_port);
    return fd;
}

// Reads every datagram waiting; true, with the last sender in from, when there was one.
inline bool DrainSocket(int fd, sockaddr_in* from = nullptr) {
    char buffer[2048];
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    bool any = false;
    while (recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length) >= 0) {
        if (from) *from = sender;
        any = true;
        length = sizeof sender;
    }
    return any;
}
