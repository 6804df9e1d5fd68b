#pragma once
// TFTP client (RFC 1350, octet mode, 512-byte blocks) in the dialect the devices speak: a read
// request names the file "AA52" (Corvel) or "AA52" only for "image.bin" (the report viewer), a
// write request names the file by the decimal checksum of the data sent, and a firmware file
// carries a 37-byte header that is checked and never sent.
//
// One client object runs one transfer at a time, block by block through Step(). The transport
// (a plain UDP socket, or hand-built Ethernet frames) is a derived class; answers always arrive
// on the client's UDP socket, which StartWrite and StartRead open anew for each transfer.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CCache;

namespace Ravik2 {

// TFTP opcodes.
enum : uint16_t { TFTP_RRQ = 1, TFTP_WRQ = 2, TFTP_DATA = 3, TFTP_ACK = 4, TFTP_ERROR = 5 };

// Results of StartWrite, StartRead and Step.
enum TftpStepResult : int {
    TFTP_STEP_ERROR = 1,          // the error text says why
    TFTP_STEP_CONTINUE = 2,       // call Step again
    TFTP_STEP_DONE = 3,           // transfer complete
    TFTP_STEP_BAD_FIRMWARE = 10,  // StartWrite: the firmware header check failed
};

// Results of Open and SetClient.
enum : int { TFTP_OPEN_FAILED = 1, TFTP_OPEN_OK = 2 };

constexpr size_t kTftpPacketCapacity = 1024;
constexpr size_t kTftpBlockSize = 512;
constexpr size_t kFirmwareHeaderSize = 37;
// Block numbers are 16 bits on the wire; block 0 is the write request's acknowledgement.
constexpr uint32_t kTftpMaxBlocks = 65535;
// Receive capacity for an image read from a master and for the report viewer's reads.
constexpr uint32_t kTftpImageReadCapacity = 131072;
// Longest single wait of the client: a stop request is seen within this.
constexpr int kTftpCancelSliceMs = 100;
// The error text of a transfer ended by its cancel check.
constexpr const char* kTftpCancelledText = "Cancelled.";

// DATA blocks a write of the file sends: every block but the last is full and the last one is
// shorter, empty when the payload is a multiple of 512. A firmware file (raw false) is sent
// without its header. The write is possible when this is at most kTftpMaxBlocks.
uint64_t TftpWriteBlocks(uint64_t fileSize, bool raw);

// Asked during every wait of a transfer; true ends the transfer with kTftpCancelledText.
using TftpCancelCheck = std::function<bool()>;

// One datagram being built or parsed. All multi-byte fields are big-endian.
class CTFTPPacket {
public:
    CTFTPPacket() { Clear(); }

    void Clear();
    void SetLength(int n);
    int GetLength() const { return m_length; }
    bool IsValid() const { return m_length >= 0; }
    const uint8_t* GetBytes() const { return m_data; }
    uint8_t* GetBuffer() { return m_data; }

    bool AddByte(uint8_t b);
    bool AddBytes(const void* p, size_t n);
    bool AddWord(uint16_t w);
    bool AddString(const char* s);
    uint16_t GetWord(int offset) const;
    bool GetData(int offset, void* destination, size_t capacity) const;

    // A read request names "AA52" unless literalReadName is set (the report viewer's reads of
    // files other than "image.bin"); a write request names the file as given.
    bool BuildRequest(uint16_t opcode, const char* name, bool literalReadName = false);
    bool BuildData(uint32_t block, const void* bytes, size_t n);
    bool BuildAck(uint32_t block);
    bool BuildError(uint16_t code, const char* message);

    bool IsAck(uint32_t block) const;
    bool IsData(uint32_t block) const;
    bool IsError() const;
    // "#<code>:<message>" of an ERROR packet.
    bool GetErrorText(char* destination, size_t capacity) const;

private:
    uint8_t m_data[kTftpPacketCapacity];
    int m_length;
};

// How a read behaves: Corvel's transfer thread and the report viewer differ in the file name
// sent, the wait per block, the number of waits and their texts.
struct TftpReadPolicy {
    bool aa52OnlyForImage;       // false: every read names "AA52"
    int blockWaitMs;             // wait for one DATA block
    int tries;                   // the tries-th failed wait ends the read
    const char* noAnswerText;    // text after the last failed wait
    const char* wrongBlockText;  // a DATA block with an unexpected number
    bool showServerError;        // an ERROR packet ends the read with "#code:message"
    bool printDone;              // a completed blocking read writes "\nDone.\n" to stdout

    static const TftpReadPolicy& Corvel();
    static const TftpReadPolicy& Viewer();
};

// Waits of a write (and of the drain before each block). Tests shorten them.
struct TftpWriteTimeouts {
    int requestAckMs = 3000;  // the answer to a write request
    int blockAckMs = 2000;    // the acknowledgement of one DATA block
    int blockSends = 6;       // sends of one DATA block before "No answer."
    // Drain before each DATA send: what is waiting is read at once; a longer wait for datagrams
    // still on their way would cost every block that long, and a late repeated ACK is ignored
    // anyway.
    int flushWaitUs = 0;
};

// The firmware header: '*', the big-endian 32-bit sum of every byte after the header, and a
// 32-character product id padded with NULs or blanks. On failure the text says why.
bool CheckFirmwareHeader(const uint8_t* data, size_t size, const std::string& expectedPid,
                         std::string* error);

// Percentage of a write done after (block - 1) of packets blocks; -1 when the total is unknown
// (a read), so callers never divide by zero.
int TftpProgressPercent(uint32_t block, uint32_t packets);

class CTFTPClient {
public:
    CTFTPClient();
    virtual ~CTFTPClient();
    CTFTPClient(const CTFTPClient&) = delete;
    CTFTPClient& operator=(const CTFTPClient&) = delete;

    virtual int Close() = 0;
    virtual int Open() = 0;
    // Device record (log context), MAC text (used by the frame transport), IPv4 text, port.
    virtual int SetClient(uint32_t device, const char* mac, const char* ip, uint16_t port);
    virtual bool SendRaw(const void* bytes, size_t n) = 0;
    virtual bool SendPacket(const CTFTPPacket& packet) = 0;

    void SetExpectedPid(const std::string& pid) { m_expectedPid = pid; }
    // The caller's stop request (none by default). Every wait of the client is sliced to at most
    // kTftpCancelSliceMs and ends, with the transfer, once the check returns true.
    void SetCancelCheck(TftpCancelCheck cancel) { m_cancel = std::move(cancel); }
    bool IsCancelled() const { return m_cancel && m_cancel(); }
    // The store whose record names the device in log lines; without one, lines name no record.
    void SetTraceStore(CCache* store) { m_traceStore = store; }
    void SetReadPolicy(const TftpReadPolicy& policy) { m_readPolicy = policy; }
    const TftpReadPolicy& GetReadPolicy() const { return m_readPolicy; }
    void SetWriteTimeouts(const TftpWriteTimeouts& timeouts) { m_writeTimeouts = timeouts; }
    // Receive capacity of the next StartRead.
    void SetSize(uint32_t size) { m_size = size; }

    // Sends the file at path, or the bytes given in its place (path then only names them).
    int StartWrite(const char* path, bool raw, const std::string* bytes = nullptr);
    int StartRead(const char* name);
    // The report viewer's read: sets up the client for ip:port, opens it and runs the read to
    // its end on the calling thread. True on success; otherwise GetLastError says why.
    bool StartRead(const char* name, const char* ip, uint16_t port);
    int Step();
    void Reset();

    uint32_t GetBlockNumber() const { return m_block; }
    uint32_t GetBytesTransferred() const { return m_transferred; }
    const char* GetLastError() const { return m_error; }
    // Whether the last error is the device's own (a TFTP ERROR packet), not a silence or a
    // local fault.
    bool PeerRefused() const { return m_peerRefused; }
    const uint8_t* GetBuffer() const { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetChecksum() const { return m_checksum; }
    int GetState() const { return m_state; }
    uint32_t GetDevice() const { return m_device; }

protected:
    enum State { STATE_IDLE = 1, STATE_READING = 2, STATE_WRITING = 3 };

    void SetError(const char* text);
    void SetIdle() { m_state = STATE_IDLE; }
    // One log line, prefixed with the device record's name.
    void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // The checks of every transport before a send: false, with the error text, when the client has
    // no socket or the packet (if any) is invalid.
    bool ReadyToSend(const CTFTPPacket* packet);
    // Sends a datagram from the client's UDP socket (the stray-sender answer).
    bool SendTo(const void* bytes, size_t n, const sockaddr_in& to);

    int m_socket = -1;
    sockaddr_in m_serverAddr{};  // where packets go: the device, then the port it chose
    sockaddr_in m_deviceAddr{};  // as given to SetClient
    uint32_t m_device = 0;

private:
    bool Recv(int timeoutMs);
    bool RecvBefore(int64_t deadlineNs);
    bool AcceptSender(const sockaddr_in& from, bool choosePeer);
    void Flush();
    // Reads the socket's queued ICMP errors; a "port unreachable" from the server's transfer
    // port sets m_peerClosed.
    void TakeSocketErrors();
    bool WaitAck(uint32_t block, int timeoutMs);
    // Takes the error text of the ERROR packet received.
    void TakeServerError();
    bool ReadyToTransfer();
    // Ends a running transfer: the server, once it has answered, gets an ERROR (unless the
    // transfer ended with the server's own ERROR).
    void EndAtPeer();
    int SendNextBlock();
    int RecvNextBlock();

    std::vector<uint8_t> m_buffer;
    uint32_t m_size = 0;
    uint32_t m_transferred = 0;
    char m_error[1024] = {};
    bool m_peerRefused = false;
    int32_t m_dataOffset = 0;
    uint32_t m_checksum = 0;
    std::string m_expectedPid;
    uint32_t m_block = 0;
    int m_state = STATE_IDLE;
    CTFTPPacket m_lastPacket;   // the request or last ACK of a read, re-sent when a block is late
    CTFTPPacket m_packet;       // the datagram received last
    bool m_peerChosen = false;  // the server has answered; its port is the transfer's
    bool m_peerClosed = false;  // the server's transfer port has been closed since it was cleared
    TftpReadPolicy m_readPolicy;
    TftpWriteTimeouts m_writeTimeouts;
    TftpCancelCheck m_cancel;
    CCache* m_traceStore = nullptr;
};

// The process-wide socket start-up and clean-up; nothing to do on this system. SocketsStartup
// returns true on failure.
bool SocketsStartup();
void SocketsCleanup();

}  // namespace Ravik2
