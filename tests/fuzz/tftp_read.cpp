// Feeds arbitrary datagrams, as a server would send them, to a TFTP read in progress: whatever
// they hold, the read must end without an overrun, a crash or a hang, and never hold more bytes
// than its buffer.
//
// Input: one byte for the receive capacity (times 64), then datagrams, each a big-endian 16-bit
// length followed by that many bytes.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "comm/tftp.h"
#include "comm/tftpsocket.h"
#include "loopback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static uint16_t port;
    static const int server = LoopbackSocket(port);
    DrainSocket(server);
    const uint32_t capacity = data[0] * 64u;

    Ravik2::CWinSocketTFTPClient client;
    Ravik2::TftpReadPolicy policy = Ravik2::TftpReadPolicy::Corvel();
    policy.blockWaitMs = 1;
    policy.tries = 2;
    client.SetReadPolicy(policy);
    client.SetClient(0, "", "127.0.0.1", port);
    client.SetSize(capacity);
    int status = client.StartRead("image.bin");

    // The read request tells where the client listens.
    sockaddr_in to{};
    socklen_t length = sizeof to;
    char request[600];
    pollfd p{server, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1 ||
        recvfrom(server, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), &length) < 0)
        return 0;
    for (size_t at = 1; at + 1 < size;) {
        size_t n = static_cast<size_t>(data[at] << 8 | data[at + 1]);
        at += 2;
        if (n > size - at) n = size - at;
        sendto(server, data + at, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        at += n;
    }
    for (int steps = 0; status == Ravik2::TFTP_STEP_CONTINUE && steps < 4096; ++steps) status = client.Step();
    if (status == Ravik2::TFTP_STEP_CONTINUE) std::abort();  // more steps than datagrams: a loop
    if (client.GetBytesTransferred() > capacity) std::abort();
    DrainSocket(server);
    return 0;
}
