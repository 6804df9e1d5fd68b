#include "comm/tftp.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <numeric>

#include "core/log.h"
#include "core/trace.h"

namespace Ravik2 {

namespace {

// The read request names this file on every device read of Corvel.
constexpr const char* kDeviceReadName = "AA52";
constexpr const char* kTooManyBlocksText = "File too large: more than 65535 TFTP blocks.";
// Most datagrams one drain reads before the next block is sent anyway.
constexpr int kFlushLimit = 256;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint32_t SumBytes(const uint8_t* data, size_t n) {
    return std::accumulate(data, data + n, uint32_t{0});
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CTFTPPacket

void CTFTPPacket::Clear() {
    std::memset(m_data, 0, sizeof m_data);
    m_length = 0;
}

void CTFTPPacket::SetLength(int n) {
    m_length = (n >= 0 && n <= static_cast<int>(kTftpPacketCapacity)) ? n : -1;
}

bool CTFTPPacket::AddByte(uint8_t b) {
    if (m_length < 0) return false;
    if (m_length >= static_cast<int>(kTftpPacketCapacity)) {
        m_length = -1;
        return false;
    }
    m_data[m_length++] = b;
    return true;
}

bool CTFTPPacket::AddBytes(const void* p, size_t n) {
    if (m_length < 0) return false;
    // Strictly below the capacity, as the device firmware's own buffer handling expects.
    if (static_cast<size_t>(m_length) + n >= kTftpPacketCapacity) {
        m_length = -1;
        return false;
    }
    if (n > 0) std::memcpy(m_data + m_length, p, n);
    m_length += static_cast<int>(n);
    return true;
}

bool CTFTPPacket::AddWord(uint16_t w) {
    return AddByte(static_cast<uint8_t>(w >> 8)) && AddByte(static_cast<uint8_t>(w & 0xFF));
}

bool CTFTPPacket::AddString(const char* s) {
    if (s == nullptr) return true;
    for (; *s != '\0'; ++s)
        if (!AddByte(static_cast<uint8_t>(*s))) return false;
    return true;
}

uint16_t CTFTPPacket::GetWord(int offset) const {
    if (offset < 0 || offset + 1 >= static_cast<int>(kTftpPacketCapacity)) return 0;
    return static_cast<uint16_t>((m_data[offset] << 8) | m_data[offset + 1]);
}

bool CTFTPPacket::GetData(int offset, void* destination, size_t capacity) const {
    if (offset < 0 || offset > m_length) return false;
    size_t n = static_cast<size_t>(m_length - offset);
    if (n > capacity) return false;
    if (n > 0) std::memcpy(destination, m_data + offset, n);
    return true;
}

bool CTFTPPacket::BuildRequest(uint16_t opcode, const char* name, bool literalReadName) {
    if (name == nullptr) name = "";
    if (std::strlen(name) > 512) return false;
    Clear();
    const char* wireName = (opcode == TFTP_RRQ && !literalReadName) ? kDeviceReadName : name;
    return AddWord(opcode) && AddString(wireName) && AddByte(0) && AddString("octet") && AddByte(0);
}

bool CTFTPPacket::BuildData(uint32_t block, const void* bytes, size_t n) {
    Clear();
    return AddWord(TFTP_DATA) && AddWord(static_cast<uint16_t>(block)) && AddBytes(bytes, n);
}

bool CTFTPPacket::BuildAck(uint32_t block) {
    Clear();
    return AddWord(TFTP_ACK) && AddWord(static_cast<uint16_t>(block));
}

bool CTFTPPacket::BuildError(uint16_t code, const char* message) {
    Clear();
    return AddWord(TFTP_ERROR) && AddWord(code) && AddString(message) && AddByte(0);
}

bool CTFTPPacket::IsAck(uint32_t block) const {
    return m_length == 4 && GetWord(0) == TFTP_ACK && GetWord(2) == static_cast<uint16_t>(block);
}

bool CTFTPPacket::IsData(uint32_t block) const {
    return m_length >= 4 && GetWord(0) == TFTP_DATA && GetWord(2) == static_cast<uint16_t>(block);
}

bool CTFTPPacket::IsError() const {
    return m_length >= 4 && GetWord(0) == TFTP_ERROR;
}

bool CTFTPPacket::GetErrorText(char* destination, size_t capacity) const {
    if (!IsError()) return false;
    const char* message = reinterpret_cast<const char*>(m_data + 4);
    size_t n = strnlen(message, static_cast<size_t>(m_length - 4));
    if (n + 10 > capacity) return false;
    std::snprintf(destination, capacity, "#%i:%.*s", GetWord(2), static_cast<int>(n), message);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Policies and helpers

const TftpReadPolicy& TftpReadPolicy::Corvel() {
    static const TftpReadPolicy policy{false, 2000, 5, "Can't get packet.", "Can't get data.", false, false};
    return policy;
}

const TftpReadPolicy& TftpReadPolicy::Viewer() {
    static const TftpReadPolicy policy{true, 5000, 3, "Error connecting to device", "Wrong packet number",
                                       true, true};
    return policy;
}

bool CheckFirmwareHeader(const uint8_t* data, size_t size, const std::string& expectedPid,
                         std::string* error) {
    auto fail = [error](const char* text) {
        if (error) *error = text;
        return false;
    };
    if (data == nullptr || size == 0) return fail("File not opened.");
    // A header with nothing after it would update the device with an empty firmware.
    if (size <= kFirmwareHeaderSize) return fail("File too small.");
    if (data[0] != '*') return fail("Fail to find validation char.");
    uint32_t stored =
        (uint32_t{data[1]} << 24) | (uint32_t{data[2]} << 16) | (uint32_t{data[3]} << 8) | data[4];
    if (stored != SumBytes(data + kFirmwareHeaderSize, size - kFirmwareHeaderSize))
        return fail("Fail in checksum.");
    const char* pid = reinterpret_cast<const char*>(data + 5);
    std::string id(pid, strnlen(pid, 32));
    while (!id.empty() && std::strchr(" \t\r\n", id.back()) != nullptr) id.pop_back();
    if (strcasecmp(id.c_str(), expectedPid.c_str()) != 0) return fail("Wrong PID");
    return true;
}

uint64_t TftpWriteBlocks(uint64_t fileSize, bool raw) {
    const uint64_t skip = raw ? 0 : kFirmwareHeaderSize;
    const uint64_t payload = fileSize > skip ? fileSize - skip : 0;
    return payload / kTftpBlockSize + 1;
}

int TftpProgressPercent(uint32_t block, uint32_t packets) {
    if (packets == 0) return -1;
    uint64_t done = block > 0 ? block - 1 : 0;
    return static_cast<int>(done * 100 / packets);
}

bool SocketsStartup() {
    return false;
}
void SocketsCleanup() {}

// ---------------------------------------------------------------------------------------------
// CTFTPClient

CTFTPClient::CTFTPClient() : m_readPolicy(TftpReadPolicy::Corvel()) {
    m_serverAddr.sin_family = AF_INET;
    m_deviceAddr.sin_family = AF_INET;
}

CTFTPClient::~CTFTPClient() {
    Reset();
    // Derived transports close themselves; a socket left open here is still not leaked.
    if (m_socket >= 0) ::close(m_socket);
}

void CTFTPClient::SetError(const char* text) {
    std::snprintf(m_error, sizeof m_error, "%s", text);
    m_peerRefused = false;
}

void CTFTPClient::TakeServerError() {
    if (!m_packet.GetErrorText(m_error, sizeof m_error)) return SetError("Can't get error.");
    m_peerRefused = true;
}

void CTFTPClient::Log(const char* format, ...) const {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (m_device != 0 && m_traceStore)
        TraceObject(*m_traceStore, m_device, "%s", text);
    else
        Trace("%s", text);
}

int CTFTPClient::SetClient(uint32_t device, const char* /*mac*/, const char* ip, uint16_t port) {
    m_device = device;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (ip == nullptr || inet_pton(AF_INET, ip, &address.sin_addr) != 1) {
        SetError("Invalid address.");
        Log("CTFTPClient::SetClient - invalid IP address [%s]", ip ? ip : "");
        return TFTP_OPEN_FAILED;
    }
    m_deviceAddr = address;
    m_serverAddr = address;
    m_peerChosen = false;
    return TFTP_OPEN_OK;
}

bool CTFTPClient::ReadyToSend(const CTFTPPacket* packet) {
    if (m_socket < 0) {
        SetError("Not connected.");
        return false;
    }
    if (packet != nullptr && !packet->IsValid()) {
        SetError("Invalid packet.");
        return false;
    }
    return true;
}

bool CTFTPClient::SendTo(const void* bytes, size_t n, const sockaddr_in& to) {
    if (m_socket < 0) return false;
    ssize_t sent;
    do {
        sent = ::sendto(m_socket, bytes, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(n);
}

// A transfer given up half-way is ended at the server too (RFC 1350: an ERROR ends it). A server
// left waiting keeps the file it writes until its own time-out; a real TFTP server (tftpd-hpa)
// meanwhile leaves every write request for the same file unanswered, and the next writes of the
// same image, named by its checksum, would all fail.
void CTFTPClient::EndAtPeer() {
    const bool running = m_state == STATE_WRITING || m_state == STATE_READING;
    m_state = STATE_IDLE;
    if (!running || !m_peerChosen || m_peerRefused || m_socket < 0) return;
    CTFTPPacket end;
    end.BuildError(0, "Transfer cancelled");
    Log("CTFTPClient - transfer given up at block %u (%s): the server is told", m_block, m_error);
    SendPacket(end);
}

void CTFTPClient::Reset() {
    EndAtPeer();
    if (!m_buffer.empty() || m_dataOffset >= 0) {
        m_buffer.clear();
        m_buffer.shrink_to_fit();
        m_size = 0;
        m_dataOffset = -1;
    }
    m_state = STATE_IDLE;
    // A new transfer starts at the port given at set-up, with no server port chosen yet.
    m_serverAddr = m_deviceAddr;
    m_peerChosen = false;
}

// A datagram is taken only from the device's address and, once the server has answered, only
// from the port it answered from (RFC 1350's transfer ID). Anything else gets ERROR 5 and is
// otherwise ignored, so it can never redirect the transfer.
bool CTFTPClient::AcceptSender(const sockaddr_in& from, bool choosePeer) {
    bool known = SameAddress(from, m_deviceAddr) && (!m_peerChosen || from.sin_port == m_serverAddr.sin_port);
    if (!known) {
        char address[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
        Log("CTFTPClient::Recv - datagram from %s:%u refused, unknown transfer ID", address,
            ntohs(from.sin_port));
        CTFTPPacket answer;
        answer.BuildError(5, "Unknown transfer ID");
        SendTo(answer.GetBytes(), static_cast<size_t>(answer.GetLength()), from);
        return false;
    }
    if (choosePeer && !m_peerChosen) {
        m_serverAddr = from;
        m_peerChosen = true;
    }
    return true;
}

bool CTFTPClient::Recv(int timeoutMs) {
    return RecvBefore(NowNs() + int64_t{timeoutMs} * 1000000);
}

bool CTFTPClient::RecvBefore(int64_t deadlineNs) {
    if (m_socket < 0) {
        SetError("Not connected.");
        return false;
    }
    for (;;) {
        m_packet.Clear();
        if (IsCancelled()) {
            SetError(kTftpCancelledText);
            return false;
        }
        int64_t left = deadlineNs - NowNs();
        if (left <= 0) {
            SetError("Read wait timeout.");
            return false;
        }
        // Waited in slices, so that a stop request ends even the longest wait soon.
        pollfd fd{m_socket, POLLIN | POLLPRI, 0};
        int64_t sliceMs = std::min<int64_t>((left + 999999) / 1000000, kTftpCancelSliceMs);
        int ready = ::poll(&fd, 1, static_cast<int>(sliceMs));
        if (ready < 0) {
            if (errno == EINTR) continue;
            SetError("Select error.");
            return false;
        }
        if (ready == 0) continue;  // the deadline and the stop request are checked above
        if (fd.revents & POLLERR) {
            TakeSocketErrors();
            if (!(fd.revents & POLLIN)) continue;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = ::recvfrom(m_socket, m_packet.GetBuffer(), kTftpPacketCapacity, 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            // An ICMP error of an earlier send is no answer: its queue was read above.
            if (errno == EINTR || errno == EAGAIN || errno == ECONNREFUSED || errno == EHOSTUNREACH) continue;
            SetError("recv error.");
            return false;
        }
        if (!AcceptSender(from, true)) continue;
        if (n == 0) {
            SetError("Connection Closed.");
            return false;
        }
        m_packet.SetLength(static_cast<int>(n));
        return true;
    }
}

// Drops whatever datagrams are waiting (late duplicates of earlier answers) before a block goes
// out, so that an old acknowledgement is not taken for the new block's.
void CTFTPClient::Flush() {
    try {
        uint8_t scratch[kTftpPacketCapacity];
        for (int i = 0; i < kFlushLimit && m_socket >= 0; ++i) {
            pollfd fd{m_socket, POLLIN | POLLPRI, 0};
            timespec wait{0, static_cast<long>(m_writeTimeouts.flushWaitUs) * 1000};
            int ready = ::ppoll(&fd, 1, &wait, nullptr);
            if (ready < 0) {
                if (errno == EINTR) continue;
                SetError("Select error.");
                return;
            }
            if (ready == 0) return;
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            ssize_t n = ::recvfrom(m_socket, scratch, sizeof scratch, 0, reinterpret_cast<sockaddr*>(&from),
                                   &fromLength);
            if (n < 0) return;
            AcceptSender(from, false);
            if (n == 0) return;
        }
    } catch (const std::exception& e) {
        Log("(EXCEPTION) Threw exception in Ravik2::CTFTPClient::Flush .Exception \"%s\"\n", e.what());
    }
}

void CTFTPClient::TakeSocketErrors() {
    for (int i = 0; i < kFlushLimit && m_socket >= 0; ++i) {
        uint8_t data[64];
        char control[256];
        sockaddr_in to{};
        iovec part{data, sizeof data};
        msghdr message{};
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(m_socket, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
            sock_extended_err error{};
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            // The name is the destination of the datagram that met the error.
            if (error.ee_origin == SO_EE_ORIGIN_ICMP && error.ee_type == 3 && error.ee_code == 3 &&
                m_peerChosen && SameAddress(to, m_serverAddr) && to.sin_port == m_serverAddr.sin_port)
                m_peerClosed = true;
        }
    }
}

bool CTFTPClient::WaitAck(uint32_t block, int timeoutMs) {
    int64_t deadline = NowNs() + int64_t{timeoutMs} * 1000000;
    for (;;) {
        if (!RecvBefore(deadline)) return false;
        if (m_packet.IsAck(block)) return true;
        if (m_packet.IsError()) {
            TakeServerError();
            return false;
        }
        // A repeated acknowledgement of an earlier block (the server's retransmission) is
        // ignored: answering it with our block again would double every later block
        // (the Sorcerer's Apprentice syndrome, RFC 1123 4.2.3.1).
        if (m_packet.GetLength() == 4 && m_packet.GetWord(0) == TFTP_ACK && m_packet.GetWord(2) < block)
            continue;
        SetError("No ACK found.");
        return false;
    }
}

int CTFTPClient::StartWrite(const char* path, bool raw, const std::string* bytes) {
    Reset();
    std::ifstream file;
    if (!bytes) file.open(path ? path : "", std::ios::binary | std::ios::ate);
    if (!bytes && !file) {
        SetError("Can't open file.");
        return TFTP_STEP_ERROR;
    }
    const std::streamoff length =
        bytes ? static_cast<std::streamoff>(bytes->size()) : static_cast<std::streamoff>(file.tellg());
    size_t skip = raw ? 0 : kFirmwareHeaderSize;
    uint64_t payload = length > static_cast<std::streamoff>(skip) ? static_cast<uint64_t>(length) - skip : 0;
    // The block number must fit 16 bits.
    if (length < 0 || TftpWriteBlocks(static_cast<uint64_t>(length), raw) > kTftpMaxBlocks) {
        SetError(kTooManyBlocksText);
        Log("CTFTPClient::StartWrite - %s (%s)", kTooManyBlocksText, path);
        return TFTP_STEP_ERROR;
    }
    m_buffer.assign(static_cast<size_t>(length), 0);
    if (bytes) std::memcpy(m_buffer.data(), bytes->data(), bytes->size());
    if (!bytes) file.seekg(0);
    if (!bytes && length > 0 && !file.read(reinterpret_cast<char*>(m_buffer.data()), length)) {
        m_buffer.clear();
        SetError("Can't open file.");
        return TFTP_STEP_ERROR;
    }
    m_size = static_cast<uint32_t>(length);
    m_dataOffset = 0;
    m_checksum = length > static_cast<std::streamoff>(skip) ? SumBytes(m_buffer.data() + skip, payload) : 0;

    if (!raw) {
        std::string reason;
        if (!CheckFirmwareHeader(m_buffer.data(), m_buffer.size(), m_expectedPid, &reason)) {
            Log("CTFTPClient::StartWrite - firmware header check failed: %s", reason.c_str());
            SetError("Invalid firmware file");
            return TFTP_STEP_BAD_FIRMWARE;
        }
        m_dataOffset = static_cast<int32_t>(kFirmwareHeaderSize);
    }

    char name[16];
    std::snprintf(name, sizeof name, "%d", static_cast<int32_t>(m_checksum));
    CTFTPPacket request;
    if (!request.BuildRequest(TFTP_WRQ, name)) {
        SetError("Can't create write req.");
        return TFTP_STEP_ERROR;
    }
    // Every transfer gets a socket (a transfer ID) of its own, so that the answers of an earlier,
    // failed attempt can never be taken for this one's.
    if (Open() != TFTP_OPEN_OK && m_socket < 0) return TFTP_STEP_ERROR;
    // ICMP errors are queued to the socket: a server that ends its side after the final ACK
    // shows itself so (see SendNextBlock).
    const int on = 1;
    ::setsockopt(m_socket, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    if (!SendPacket(request)) return TFTP_STEP_ERROR;
    if (!WaitAck(0, m_writeTimeouts.requestAckMs)) return TFTP_STEP_ERROR;
    m_block = 1;
    m_transferred = 0;
    m_state = STATE_WRITING;
    return TFTP_STEP_CONTINUE;
}

int CTFTPClient::StartRead(const char* name) {
    uint32_t capacity = m_size;  // set by the caller for this read; Reset would drop it
    Reset();
    m_size = capacity;
    if (Open() != TFTP_OPEN_OK && m_socket < 0) return TFTP_STEP_ERROR;  // a new transfer ID, as above
    m_buffer.assign(capacity, 0);
    m_dataOffset = 0;
    bool literal = m_readPolicy.aa52OnlyForImage && (name == nullptr || std::strcmp(name, "image.bin") != 0);
    if (!m_lastPacket.BuildRequest(TFTP_RRQ, name, literal)) {
        SetError("Can't create read req.");
        return TFTP_STEP_ERROR;
    }
    if (!SendPacket(m_lastPacket)) return TFTP_STEP_ERROR;
    m_block = 1;
    m_transferred = 0;
    m_state = STATE_READING;
    return TFTP_STEP_CONTINUE;
}

bool CTFTPClient::StartRead(const char* name, const char* ip, uint16_t port) {
    if (SetClient(m_device, "", ip, port) != TFTP_OPEN_OK) return false;
    if (m_size == 0) m_size = kTftpImageReadCapacity;
    int status = StartRead(name);
    while (status == TFTP_STEP_CONTINUE) status = Step();
    if (status != TFTP_STEP_DONE) return false;
    if (m_readPolicy.printDone) {
        std::fputs("\nDone.\n", stdout);
        std::fflush(stdout);
    }
    return true;
}

int CTFTPClient::Step() {
    int status = TFTP_STEP_ERROR;
    switch (m_state) {
        case STATE_WRITING:
            status = SendNextBlock();
            break;
        case STATE_READING:
            status = RecvNextBlock();
            break;
        default:
            SetError("Not started.");
            return TFTP_STEP_ERROR;
    }
    if (status == TFTP_STEP_ERROR) EndAtPeer();
    return status;
}

bool CTFTPClient::ReadyToTransfer() {
    if (m_socket < 0) {
        SetError("Not connected.");
        return false;
    }
    if (m_dataOffset < 0) {
        SetError("File not opened.");
        return false;
    }
    return true;
}

int CTFTPClient::SendNextBlock() {
    if (!ReadyToTransfer()) return TFTP_STEP_ERROR;
    size_t offset = static_cast<size_t>(m_dataOffset);
    size_t n = std::min(kTftpBlockSize, m_size > offset ? m_size - offset : size_t{0});
    bool last = n < kTftpBlockSize;
    m_dataOffset += static_cast<int32_t>(n);

    CTFTPPacket data;
    data.BuildData(m_block, n > 0 ? m_buffer.data() + offset : nullptr, n);
    bool acknowledged = false;
    bool closedAtFirstSend = false;
    for (int send = 0; send < m_writeTimeouts.blockSends && !acknowledged; ++send) {
        if (IsCancelled()) {
            SetError(kTftpCancelledText);
            return TFTP_STEP_ERROR;
        }
        Flush();
        m_peerClosed = false;
        if (!SendPacket(data)) return TFTP_STEP_ERROR;
        acknowledged = WaitAck(m_block, m_writeTimeouts.blockAckMs);
        // The device refuses the file for good: no point in sending the block again.
        if (!acknowledged && std::strstr(m_error, "Checksum error") != nullptr) return TFTP_STEP_ERROR;
        // The final ACK was lost and the server, which may end its side on sending it (RFC
        // 1350), has closed its transfer port since: the last block arrived. Only a port of the
        // transfer's own counts, and only when it was still open at the first send of the block.
        if (!acknowledged && last && m_peerClosed) {
            closedAtFirstSend |= send == 0;
            if (!closedAtFirstSend && m_serverAddr.sin_port != m_deviceAddr.sin_port) {
                Log("CTFTPClient - block %u: the server closed its transfer after the last block", m_block);
                acknowledged = true;
            }
        }
    }
    if (!acknowledged) {
        SetError("No answer.");
        return TFTP_STEP_ERROR;
    }
    ++m_block;
    m_transferred += static_cast<uint32_t>(n);
    if (last) {
        m_state = STATE_IDLE;
        return TFTP_STEP_DONE;
    }
    return TFTP_STEP_CONTINUE;
}

int CTFTPClient::RecvNextBlock() {
    if (!ReadyToTransfer()) return TFTP_STEP_ERROR;
    if (m_block > kTftpMaxBlocks) {
        SetError(kTooManyBlocksText);
        return TFTP_STEP_ERROR;
    }
    const TftpReadPolicy& policy = m_readPolicy;
    for (int failed = 0;;) {
        int64_t deadline = NowNs() + int64_t{policy.blockWaitMs} * 1000000;
        bool received = false;
        while (!received && RecvBefore(deadline)) {
            if (m_packet.IsData(m_block)) {
                received = true;
            } else if (m_block > 1 && m_packet.IsData(m_block - 1)) {
                // Our acknowledgement was lost and the server sent the block again: acknowledge
                // it again (the last packet is that acknowledgement) and keep waiting.
                if (!SendPacket(m_lastPacket)) return TFTP_STEP_ERROR;
            } else {
                if (policy.showServerError && m_packet.IsError()) {
                    TakeServerError();
                } else if (m_packet.GetLength() >= 4 && m_packet.GetWord(0) == TFTP_DATA) {
                    SetError(policy.wrongBlockText);
                } else {
                    SetError("Can't get data.");
                }
                return TFTP_STEP_ERROR;
            }
        }
        if (received) break;
        if (IsCancelled()) {
            SetError(kTftpCancelledText);
            return TFTP_STEP_ERROR;
        }
        if (++failed >= policy.tries) {
            SetError(policy.noAnswerText);
            return TFTP_STEP_ERROR;
        }
        if (!SendPacket(m_lastPacket)) return TFTP_STEP_ERROR;
    }

    size_t n = static_cast<size_t>(m_packet.GetLength()) - 4;
    if (n > kTftpBlockSize) {
        SetError("Can't copy data.");
        return TFTP_STEP_ERROR;
    }
    if (uint64_t{m_transferred} + n > m_size || m_buffer.size() < m_size) {
        SetError("Alloaction error, buffer to small");
        return TFTP_STEP_ERROR;
    }
    m_packet.GetData(4, m_buffer.data() + m_transferred, n);
    uint32_t received = m_block;
    ++m_block;
    m_transferred += static_cast<uint32_t>(n);
    m_lastPacket.BuildAck(received);
    if (!SendPacket(m_lastPacket)) return TFTP_STEP_ERROR;
    if (n < kTftpBlockSize) {
        m_state = STATE_IDLE;
        return TFTP_STEP_DONE;
    }
    return TFTP_STEP_CONTINUE;
}

}  // namespace Ravik2
