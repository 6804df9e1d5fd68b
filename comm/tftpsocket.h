#pragma once
// The TFTP client over a plain UDP socket.
#include "comm/tftp.h"

namespace Ravik2 {

class CWinSocketTFTPClient : public CTFTPClient {
public:
    ~CWinSocketTFTPClient() override;

    // Closes the socket and leaves the client idle.
    int Close() override;
    // Opens a new UDP socket (a new local port), closing the one it had.
    int Open() override;
    bool SendRaw(const void* bytes, size_t n) override;
    bool SendPacket(const CTFTPPacket& packet) override;
};

}  // namespace Ravik2
