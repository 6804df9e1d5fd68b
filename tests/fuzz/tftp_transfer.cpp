// Feeds arbitrary datagrams, as a server would answer them, to a TFTP write of a firmware file or
// of a raw image (StartWrite, then Step: SendNextBlock, WaitAck, Flush) and to the report viewer's
// blocking read with its policy and error texts. Whatever comes back, the transfer must end
// without an overrun, a crash or a hang, and a write never counts more bytes than its file.
//
// Input: a mode byte (bits 0-1: firmware write, raw write, viewer read; bits 2-7: the file's
// size in blocks of 512 bytes plus 100), then datagrams, each a big-endian 16-bit length (bit 15:
// sent from a port other than the server's; bit 14: sent from the server's transfer port, a port
// of its own that the server may close) followed by that many bytes. The server's socket gives
// the client one datagram each time the client waits, and none once they are used up (the
// transfer is then stopped through its cancel check, as its caller would). An empty datagram
// from the transfer port is none: the server closes that port and sends nothing, and the client
// waits out its time (short in an input that uses the transfer port), so a write whose server
// ends its side after the last block meets a closed port.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "comm/tftp.h"
#include "comm/tftpsocket.h"
#include "fuzz_folder.h"
#include "loopback.h"

namespace {

// The server: its own port, a stray one and a transfer port opened at its first use and closed on
// request; it learns the client's address from what it reads.
struct CServer {
    uint16_t port = 0, strayPort = 0, transferPort = 0;
    int fd = LoopbackSocket(port);
    int stray = LoopbackSocket(strayPort);
    int transfer = -1;
    sockaddr_in client{};
    bool known = false;

    void Drain() {
        if (DrainSocket(fd, &client)) known = true;
        DrainSocket(stray);
        if (transfer >= 0) DrainSocket(transfer);
    }
    int Transfer() {
        if (transfer < 0) transfer = LoopbackSocket(transferPort);
        return transfer;
    }
    void CloseTransfer() {
        if (transfer >= 0) close(transfer);
        transfer = -1;
    }
    // Sends the input's next datagram to the client (an empty one from the transfer port closes
    // that port instead); false when there is none or no client has written yet.
    bool SendNext(const uint8_t* data, size_t size, size_t& at) {
        Drain();
        if (at + 2 > size || !known) return false;
        const bool fromStray = data[at] & 0x80, fromTransfer = !fromStray && (data[at] & 0x40);
        size_t n = static_cast<size_t>((data[at] & (fromStray ? 0x7F : 0x3F)) << 8 | data[at + 1]);
        at += 2;
        if (n > size - at) n = size - at;
        if (fromTransfer && n == 0) {
            CloseTransfer();
            return true;
        }
        const int from = fromStray ? stray : fromTransfer ? Transfer() : fd;
        sendto(from, data + at, n, 0, reinterpret_cast<const sockaddr*>(&client), sizeof client);
        at += n;
        return true;
    }
};

// Whether the input sends a datagram from the transfer port.
bool UsesTransferPort(const uint8_t* data, size_t size) {
    for (size_t at = 1; at + 2 <= size;) {
        if ((data[at] & 0xC0) == 0x40) return true;
        at += 2 + static_cast<size_t>((data[at] & 0x3F) << 8 | data[at + 1]);
    }
    return false;
}

// The files written: a firmware file for "Ravik RF RDR" or raw bytes, of the given size.
const std::string& FileOf(bool firmware, size_t size) {
    static std::string path;
    path = ProcessFolder("fuzz_tftp_transfer") + (firmware ? "/firmware.bin" : "/image.bin");
    std::vector<uint8_t> bytes(size + (firmware ? Ravik2::kFirmwareHeaderSize : 0));
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += bytes[bytes.size() - size + i] = static_cast<uint8_t>(i * 7);
    if (firmware) {
        const std::string pid = "Ravik RF RDR";
        bytes[0] = '*';
        for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
        std::copy(pid.begin(), pid.end(), bytes.begin() + 5);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
        std::abort();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static CServer server;
    server.Drain();
    server.known = false;
    const int mode = data[0] & 3;
    const size_t fileSize = (data[0] >> 2) * 512u + 100u;

    size_t at = 1;
    Ravik2::CWinSocketTFTPClient client;
    client.SetCancelCheck([&] { return !server.SendNext(data, size, at); });
    Ravik2::TftpWriteTimeouts timeouts;
    timeouts.requestAckMs = timeouts.blockAckMs = UsesTransferPort(data, size) ? 20 : 1000;
    timeouts.blockSends = 2;
    client.SetWriteTimeouts(timeouts);

    if (mode == 2 || mode == 3) {
        Ravik2::TftpReadPolicy policy = Ravik2::TftpReadPolicy::Viewer();
        policy.blockWaitMs = 1000;
        policy.printDone = false;
        client.SetReadPolicy(policy);
        client.SetSize(mode == 2 ? 0 : static_cast<uint32_t>(fileSize));
        client.StartRead(mode == 2 ? "image.bin" : "history.bin", "127.0.0.1", server.port);
        if (client.GetBytesTransferred() > (mode == 2 ? Ravik2::kTftpImageReadCapacity : fileSize))
            std::abort();
    } else {
        const bool firmware = mode == 0;
        const std::string& path = FileOf(firmware, fileSize);
        client.SetExpectedPid("Ravik RF RDR");
        client.SetClient(0, "", "127.0.0.1", server.port);
        int status = client.StartWrite(path.c_str(), !firmware);
        // Each wait takes one datagram, and each step waits at least once.
        for (size_t steps = 0; status == Ravik2::TFTP_STEP_CONTINUE; ++steps) {
            if (steps > size + 2) std::abort();
            status = client.Step();
        }
        if (client.GetBytesTransferred() > fileSize) std::abort();
    }
    server.Drain();
    server.CloseTransfer();
    return 0;
}
