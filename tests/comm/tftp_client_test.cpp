// The TFTP client against scripted peers on the loopback interface of the test's own process:
// retries, duplicates, strays, errors and the read policies, with shortened waits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comm/tftp.h"
#include "comm/tftpsocket.h"
#include "tftp_test_util.h"

namespace {

using Ravik2::CWinSocketTFTPClient;

struct Datagram {
    std::string bytes;
    sockaddr_in from{};
    uint16_t Word(size_t at) const {
        return bytes.size() >= at + 2 ? static_cast<uint16_t>((static_cast<uint8_t>(bytes[at]) << 8) |
                                                              static_cast<uint8_t>(bytes[at + 1]))
                                      : 0xFFFF;
    }
    uint16_t Op() const { return Word(0); }
};

std::string Word(uint16_t w) {
    return {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
}
std::string Ack(uint16_t block) {
    return Word(4) + Word(block);
}
std::string Data(uint16_t block, const std::string& bytes) {
    return Word(3) + Word(block) + bytes;
}
std::string Error(uint16_t code, const std::string& text) {
    return Word(5) + Word(code) + text + '\0';
}

// One UDP socket of a scripted peer.
class Peer {
public:
    explicit Peer(const char* ip = "127.0.0.1") {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &a.sin_addr);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t n = sizeof m_address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&m_address), &n);
    }
    ~Peer() { ::close(m_fd); }
    uint16_t Port() const { return ntohs(m_address.sin_port); }
    std::optional<Datagram> Recv(int ms) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return std::nullopt;
        Datagram d;
        char buffer[2048];
        socklen_t n = sizeof d.from;
        ssize_t got = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&d.from), &n);
        if (got < 0) return std::nullopt;
        d.bytes.assign(buffer, static_cast<size_t>(got));
        return d;
    }
    // The next datagram within ms, or none as soon as the client has finished (done) and nothing
    // is left waiting: the client's datagrams are queued on loopback before its call returns, so
    // a server stops on that fact rather than on a guess from silence.
    std::optional<Datagram> Recv(int ms, const std::atomic<bool>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const bool finished = done.load();
            if (auto d = Recv(finished ? 0 : 20)) return d;
            if (finished || std::chrono::steady_clock::now() >= end) return std::nullopt;
        }
    }
    void Send(const std::string& bytes, const sockaddr_in& to) {
        ::sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

private:
    int m_fd;
    sockaddr_in m_address{};
};

// How long a scripted server waits for a client that says nothing: only a broken client makes
// it wait that long, since a server stops as soon as the test marks the client done.
constexpr int kServerPatienceMs = 30000;

// A write served from a transfer port of its own, as a real server does. The hook decides how
// each DATA block is answered; by default it is acknowledged once. It serves until the test
// sets clientDone.
struct WriteServer {
    std::string name;
    std::string received;
    std::map<uint16_t, int> sends;  // DATA datagrams seen per block
    bool complete = false;
    std::atomic<bool> clientDone{false};
    std::function<void(uint16_t block, Peer& tid, const sockaddr_in& client, int seen)> answer =
        [](uint16_t block, Peer& tid, const sockaddr_in& client, int) { tid.Send(Ack(block), client); };

    void Run(Peer& listen) {
        auto request = listen.Recv(kServerPatienceMs, clientDone);
        if (!request || request->Op() != Ravik2::TFTP_WRQ) return;
        name = request->bytes.substr(2, request->bytes.find('\0', 2) - 2);
        Peer tid;
        tid.Send(Ack(0), request->from);
        uint16_t expected = 1;
        while (auto d = tid.Recv(kServerPatienceMs, clientDone)) {
            if (d->Op() != Ravik2::TFTP_DATA) continue;
            uint16_t block = d->Word(2);
            int seen = ++sends[block];
            if (block == expected && seen == 1) {
                received += d->bytes.substr(4);
                if (d->bytes.size() < 516) complete = true;
                ++expected;
            }
            answer(block, tid, d->from, seen);
        }
    }
};

// A read served from a transfer port of its own; each block is sent until acknowledged. A
// silent server counts requests until the test sets clientDone.
struct ReadServer {
    std::string content;
    std::string name;
    int requests = 0;
    std::map<uint16_t, int> acks;
    bool silent = false;          // never answers
    std::string error;            // answers the request with this ERROR packet
    bool duplicateFirst = false;  // sends block 1 twice, as after a lost ACK
    int sendsPerBlock = 3;
    int ackWaitMs = 5000;  // a block goes out again when its ACK has not come by then
    std::atomic<bool> clientDone{false};

    void Run(Peer& listen) {
        std::optional<Datagram> request;
        while ((request = listen.Recv(kServerPatienceMs, clientDone))) {
            if (request->Op() != Ravik2::TFTP_RRQ) continue;
            ++requests;
            name = request->bytes.substr(2, request->bytes.find('\0', 2) - 2);
            if (!silent) break;
        }
        if (silent || !request) return;
        Peer tid;
        if (!error.empty()) {
            tid.Send(error, request->from);
            return;
        }
        for (uint16_t block = 1;; ++block) {
            std::string chunk = content.substr(std::min(content.size(), (block - 1) * size_t{512}), 512);
            bool acked = false;
            for (int tries = 0; tries < sendsPerBlock && !acked && !clientDone; ++tries) {
                tid.Send(Data(block, chunk), request->from);
                if (block == 1 && duplicateFirst && tries == 0) tid.Send(Data(block, chunk), request->from);
                while (auto d = tid.Recv(ackWaitMs, clientDone)) {
                    if (d->Op() == Ravik2::TFTP_ACK) ++acks[d->Word(2)];
                    if (d->Op() == Ravik2::TFTP_ACK && d->Word(2) == block) {
                        acked = true;
                        break;
                    }
                }
            }
            if (!acked || chunk.size() < 512) return;
        }
    }
};

class TftpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::path(testing::TempDir()) /
                ("tftp_client_" + std::to_string(getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        // The product's waits: a wait that runs out sends a packet again, which a test counting
        // packets would see, so the waits answered peers meet leave seconds of margin.
        m_client.SetWriteTimeouts(Ravik2::TftpWriteTimeouts{});
        m_client.SetReadPolicy(Quiet(Ravik2::TftpReadPolicy::Corvel()));
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    static Ravik2::TftpReadPolicy Quiet(Ravik2::TftpReadPolicy policy) {
        policy.printDone = false;
        return policy;
    }
    // Short waits, for peers that never answer what is awaited: they decide nothing there.
    static Ravik2::TftpReadPolicy Fast(Ravik2::TftpReadPolicy policy) {
        policy.blockWaitMs = 150;
        return Quiet(policy);
    }
    std::string File(const std::string& name, const std::string& bytes) {
        std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void Connect(uint16_t port) {
        ASSERT_EQ(m_client.SetClient(0, "", "127.0.0.1", port), Ravik2::TFTP_OPEN_OK);
        ASSERT_EQ(m_client.Open(), Ravik2::TFTP_OPEN_OK);
    }
    int Write(const std::string& path, bool raw) {
        int status = m_client.StartWrite(path.c_str(), raw);
        while (status == Ravik2::TFTP_STEP_CONTINUE) status = m_client.Step();
        return status;
    }
    int Read(const char* name, uint32_t capacity) {
        m_client.SetSize(capacity);
        int status = m_client.StartRead(name);
        while (status == Ravik2::TFTP_STEP_CONTINUE) status = m_client.Step();
        return status;
    }
    // Writes the file to a scripted server and returns the client's final status.
    int WriteTo(WriteServer& server, const std::string& path, bool raw) {
        Peer listen;
        std::thread t([&] { server.Run(listen); });
        Connect(listen.Port());
        int status = Write(path, raw);
        server.clientDone = true;
        t.join();
        m_client.Close();
        return status;
    }
    std::string Received() const {
        if (m_client.GetBuffer() == nullptr) return {};
        return std::string(reinterpret_cast<const char*>(m_client.GetBuffer()),
                           m_client.GetBytesTransferred());
    }

    std::filesystem::path m_dir;
    CWinSocketTFTPClient m_client;
};

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

uint32_t Sum(const std::string& s) {
    uint32_t sum = 0;
    for (unsigned char c : s) sum += c;
    return sum;
}

}  // namespace

TEST_F(TftpClientTest, WritesSendThePayloadNamedByItsChecksum) {
    const std::string body = Pattern(1024);
    struct Case {
        const char* what;
        std::string file;
        bool raw;
        std::string sent;
        int blocks;
    } cases[] = {
        // 1,061 bytes of firmware: two full blocks and the empty block that ends the transfer.
        {"firmware", tftptest::FirmwareFile("abc" + std::string(29, ' '), body), false, body, 3},
        {"raw short", Pattern(20), true, Pattern(20), 1},
        {"raw 513", Pattern(513), true, Pattern(513), 2},
    };
    m_client.SetExpectedPid("ABC");
    for (const Case& c : cases) {
        Peer listen;
        WriteServer server;
        std::thread t([&] { server.Run(listen); });
        Connect(listen.Port());
        EXPECT_EQ(Write(File("f.bin", c.file), c.raw), Ravik2::TFTP_STEP_DONE)
            << c.what << m_client.GetLastError();
        server.clientDone = true;
        t.join();
        EXPECT_TRUE(server.complete) << c.what;
        EXPECT_EQ(server.received, c.sent) << c.what;
        EXPECT_EQ(server.name, std::to_string(static_cast<int32_t>(Sum(c.sent)))) << c.what;
        EXPECT_EQ(static_cast<int>(server.sends.size()), c.blocks) << c.what;
        EXPECT_EQ(m_client.GetBytesTransferred(), c.sent.size()) << c.what;
        EXPECT_EQ(m_client.GetBlockNumber(), static_cast<uint32_t>(c.blocks + 1)) << c.what;
    }
}

TEST_F(TftpClientTest, BadFirmwareIsRefusedBeforeAnythingIsSent) {
    Peer listen;
    Connect(listen.Port());
    m_client.SetExpectedPid("Ravik RF RDR");
    EXPECT_EQ(m_client.StartWrite(File("fw.bin", Pattern(20)).c_str(), false),
              Ravik2::TFTP_STEP_BAD_FIRMWARE);
    EXPECT_STREQ(m_client.GetLastError(), "Invalid firmware file");
    EXPECT_EQ(m_client.StartWrite(File("fw2.bin", tftptest::FirmwareFile("Ravik ESPA", "x")).c_str(), false),
              Ravik2::TFTP_STEP_BAD_FIRMWARE);
    // A header with no firmware after it: the device would be updated with nothing.
    EXPECT_EQ(m_client.StartWrite(File("fw3.bin", tftptest::FirmwareFile("Ravik RF RDR", "")).c_str(), false),
              Ravik2::TFTP_STEP_BAD_FIRMWARE);
    EXPECT_EQ(m_client.StartWrite((m_dir / "missing").c_str(), true), Ravik2::TFTP_STEP_ERROR);
    EXPECT_STREQ(m_client.GetLastError(), "Can't open file.");
    EXPECT_FALSE(listen.Recv(50).has_value());
    EXPECT_EQ(m_client.Step(), Ravik2::TFTP_STEP_ERROR);
    EXPECT_STREQ(m_client.GetLastError(), "Not started.");
}

TEST_F(TftpClientTest, LostAndDuplicatedAcknowledgements) {
    const std::string file = Pattern(3000);
    struct Case {
        const char* what;
        std::function<void(uint16_t, Peer&, const sockaddr_in&, int)> answer;
        std::map<uint16_t, int> expectedSends;
    } cases[] = {
        // Every ACK arrives twice: each block must still go out exactly once.
        {"duplicate ACKs",
         [](uint16_t b, Peer& tid, const sockaddr_in& to, int) {
             tid.Send(Ack(b), to);
             tid.Send(Ack(b), to);
         },
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
        // The first ACK of block 2 is lost: only block 2 is sent again.
        {"lost ACK",
         [](uint16_t b, Peer& tid, const sockaddr_in& to, int seen) {
             if (b != 2 || seen > 1) tid.Send(Ack(b), to);
         },
         {{1, 1}, {2, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
    };
    for (auto& c : cases) {
        WriteServer server;
        server.answer = c.answer;
        EXPECT_EQ(WriteTo(server, File("img.bin", file), true), Ravik2::TFTP_STEP_DONE) << c.what;
        EXPECT_EQ(server.received, file) << c.what;
        EXPECT_EQ(server.sends, c.expectedSends) << c.what;
    }
}

TEST_F(TftpClientTest, WriteGivesUp) {
    struct Case {
        const char* what;
        std::function<void(uint16_t, Peer&, const sockaddr_in&, int)> answer;
        int blockOneSends;
        const char* error;
        int blockAckMs;  // the product's where an answer comes; short where none ever does
    } cases[] = {
        {"checksum error ends at once",
         [](uint16_t, Peer& tid, const sockaddr_in& to, int) { tid.Send(Error(0, "Checksum error"), to); }, 1,
         "#0:Checksum error", 2000},
        {"silence", [](uint16_t, Peer&, const sockaddr_in&, int) {}, 6, "No answer.", 100},
    };
    for (auto& c : cases) {
        Ravik2::TftpWriteTimeouts waits;
        waits.blockAckMs = c.blockAckMs;
        m_client.SetWriteTimeouts(waits);
        WriteServer server;
        server.answer = c.answer;
        EXPECT_EQ(WriteTo(server, File("img.bin", Pattern(700)), true), Ravik2::TFTP_STEP_ERROR) << c.what;
        EXPECT_STREQ(m_client.GetLastError(), c.error) << c.what;
        EXPECT_EQ(server.sends[1], c.blockOneSends) << c.what;
        EXPECT_EQ(server.sends.count(2), 0u) << c.what;
    }
}

TEST_F(TftpClientTest, StraysNeverRedirectTheTransfer) {
    // While block 1 waits for its ACK, a third host and a second port of the device's own
    // address claim to acknowledge it. Both get ERROR 5; the transfer goes on with the server.
    const std::string file = Pattern(1500);
    // Block 1's ACK waits until the strays have been answered: long enough that the block is
    // never sent again meanwhile.
    Ravik2::TftpWriteTimeouts waits;
    waits.blockAckMs = 30000;
    m_client.SetWriteTimeouts(waits);
    Peer thirdHost("127.0.0.2");
    Peer otherPort;
    WriteServer server;
    std::vector<std::string> strayAnswers;
    server.answer = [&](uint16_t b, Peer& tid, const sockaddr_in& to, int seen) {
        if (b == 1 && seen == 1) {
            for (Peer* stray : {&thirdHost, &otherPort}) {
                stray->Send(Ack(1), to);
                stray->Send(Data(1, "bogus"), to);
                while (auto d = stray->Recv(10000)) {
                    strayAnswers.push_back(d->bytes);
                    if (strayAnswers.size() % 2 == 0) break;
                }
            }
        }
        tid.Send(Ack(b), to);
    };
    EXPECT_EQ(WriteTo(server, File("img.bin", file), true), Ravik2::TFTP_STEP_DONE)
        << m_client.GetLastError();
    EXPECT_EQ(server.received, file);
    EXPECT_EQ(server.sends[1], 1);
    ASSERT_EQ(strayAnswers.size(), 4u);
    for (const std::string& a : strayAnswers) EXPECT_EQ(a, Error(5, "Unknown transfer ID"));
}

TEST_F(TftpClientTest, OversizedWritesAreRefusedBeforeTheRequest) {
    // 65,535 blocks at most: 65,534 full ones and a short last one.
    Peer listen;
    Connect(listen.Port());
    std::string path = (m_dir / "big.bin").string();
    std::filesystem::resize_file(File("big.bin", ""), 65535u * 512u);
    EXPECT_EQ(m_client.StartWrite(path.c_str(), true), Ravik2::TFTP_STEP_ERROR);
    EXPECT_STREQ(m_client.GetLastError(), "File too large: more than 65535 TFTP blocks.");
    EXPECT_FALSE(listen.Recv(50).has_value());

    // One byte less fits: the request goes out (and is refused by the peer here).
    std::filesystem::resize_file(path, 65535u * 512u - 1);
    std::thread t([&] {
        auto request = listen.Recv(30000);  // after 32 MB are read and added up
        if (request) listen.Send(Error(3, "Disk full"), request->from);
    });
    EXPECT_EQ(m_client.StartWrite(path.c_str(), true), Ravik2::TFTP_STEP_ERROR);
    t.join();
    EXPECT_STREQ(m_client.GetLastError(), "#3:Disk full");
}

TEST_F(TftpClientTest, WriteRequestNamesA32BitChecksumAsSigned) {
    // 11,764,705 bytes of 0xFF and one of 225 add up to 3,000,000,000.
    std::string data(11764705, '\xff');
    data += static_cast<char>(225);
    Peer listen;
    std::string name;
    std::thread t([&] {
        auto request = listen.Recv(30000);  // after 12 MB are read and added up
        if (!request) return;
        name = request->bytes.substr(2, request->bytes.find('\0', 2) - 2);
        listen.Send(Error(2, "Access violation"), request->from);
    });
    Connect(listen.Port());
    EXPECT_EQ(m_client.StartWrite(File("sum.bin", data).c_str(), true), Ravik2::TFTP_STEP_ERROR);
    t.join();
    EXPECT_EQ(name, "-1294967296");
    EXPECT_EQ(m_client.GetChecksum(), 3000000000u);
}

TEST_F(TftpClientTest, ReadsAcknowledgeRepeatedBlocks) {
    const std::string content = Pattern(1300);
    Peer listen;
    ReadServer server;
    server.content = content;
    server.duplicateFirst = true;
    std::thread t([&] { server.Run(listen); });
    Connect(listen.Port());
    EXPECT_EQ(Read("image.bin", 131072), Ravik2::TFTP_STEP_DONE) << m_client.GetLastError();
    server.clientDone = true;
    t.join();
    EXPECT_EQ(server.name, "AA52");
    EXPECT_EQ(Received(), content);
    EXPECT_EQ(server.acks[1], 2) << "the repeated block is acknowledged again";
    EXPECT_EQ(server.acks[3], 1);
}

TEST_F(TftpClientTest, ReadPolicies) {
    struct Case {
        const char* what;
        const Ravik2::TftpReadPolicy& policy;
        const char* name;
        const char* wireName;
        bool silent;
        std::string error;
        int requests;
        const char* text;
    } cases[] = {
        {"corvel silent", Ravik2::TftpReadPolicy::Corvel(), "lpHistory.bin", "AA52", true, "", 5,
         "Can't get packet."},
        {"viewer silent", Ravik2::TftpReadPolicy::Viewer(), "lpHistory.bin", "lpHistory.bin", true, "", 3,
         "Error connecting to device"},
        {"viewer image", Ravik2::TftpReadPolicy::Viewer(), "image.bin", "AA52", true, "", 3,
         "Error connecting to device"},
        {"corvel missing", Ravik2::TftpReadPolicy::Corvel(), "x", "AA52", false, Error(1, "File not found"),
         1, "Can't get data."},
        {"viewer missing", Ravik2::TftpReadPolicy::Viewer(), "x", "x", false, Error(1, "File not found"), 1,
         "#1:File not found"},
        {"viewer wrong block", Ravik2::TftpReadPolicy::Viewer(), "x", "x", false, Data(7, "zz"), 1,
         "Wrong packet number"},
    };
    for (const Case& c : cases) {
        Peer listen;
        ReadServer server;
        server.silent = c.silent;
        server.error = c.error;
        std::thread t([&] { server.Run(listen); });
        // No peer here sends what the client awaits: short waits decide nothing.
        m_client.SetReadPolicy(Fast(c.policy));
        Connect(listen.Port());
        EXPECT_EQ(Read(c.name, 1000), Ravik2::TFTP_STEP_ERROR) << c.what;
        EXPECT_STREQ(m_client.GetLastError(), c.text) << c.what;
        server.clientDone = true;
        t.join();
        EXPECT_EQ(server.name, c.wireName) << c.what;
        EXPECT_EQ(server.requests, c.requests) << c.what;
        m_client.Close();
    }
}

TEST_F(TftpClientTest, ReadCapacity) {
    struct Case {
        size_t length;
        uint32_t capacity;
        int status;
    } cases[] = {
        {1024, 1024, Ravik2::TFTP_STEP_DONE},  // ends with an empty block that still fits
        {1025, 1024, Ravik2::TFTP_STEP_ERROR},
        {0, 0, Ravik2::TFTP_STEP_DONE},
    };
    for (const Case& c : cases) {
        Peer listen;
        ReadServer server;
        server.content = Pattern(c.length);
        std::thread t([&] { server.Run(listen); });
        Connect(listen.Port());
        EXPECT_EQ(Read("image.bin", c.capacity), c.status) << c.length;
        if (c.status == Ravik2::TFTP_STEP_DONE)
            EXPECT_EQ(Received(), server.content);
        else
            EXPECT_STREQ(m_client.GetLastError(), "Alloaction error, buffer to small");
        m_client.Close();
        server.clientDone = true;
        t.join();
    }
}

TEST_F(TftpClientTest, SecondReadUsesTheCapacitySetAgain) {
    const std::string content = Pattern(600);
    Peer listen;
    ReadServer first, second;
    first.content = second.content = content;
    first.sendsPerBlock = 1;
    first.ackWaitMs = 200;
    std::thread t([&] {
        first.Run(listen);
        second.Run(listen);
    });
    Connect(listen.Port());
    EXPECT_EQ(Read("image.bin", 100), Ravik2::TFTP_STEP_ERROR);  // its buffer is still held
    EXPECT_EQ(Read("image.bin", 131072), Ravik2::TFTP_STEP_DONE) << m_client.GetLastError();
    first.clientDone = second.clientDone = true;
    t.join();
    EXPECT_EQ(m_client.GetSize(), 131072u);
    EXPECT_EQ(Received(), content);
}

TEST_F(TftpClientTest, ViewerReadRunsToItsEnd) {
    const std::string content = Pattern(2000);
    Peer listen;
    ReadServer server;
    server.content = content;
    std::thread t([&] { server.Run(listen); });
    CWinSocketTFTPClient viewer;
    viewer.SetReadPolicy(Quiet(Ravik2::TftpReadPolicy::Viewer()));
    const bool read = viewer.StartRead("lpHistory.bin", "127.0.0.1", listen.Port());
    server.clientDone = true;
    t.join();
    ASSERT_TRUE(read) << viewer.GetLastError();
    EXPECT_EQ(server.name, "lpHistory.bin");
    EXPECT_EQ(viewer.GetSize(), Ravik2::kTftpImageReadCapacity);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(viewer.GetBuffer()), viewer.GetBytesTransferred()),
              content);
    EXPECT_FALSE(viewer.StartRead("image.bin", "not an address", 69));
    EXPECT_STREQ(viewer.GetLastError(), "Invalid address.");
}

// A stop request ends a transfer within a wait slice, where each wait itself would last a
// minute: the write request's answer, an unanswered block and a read's block. The bound leaves
// wide margins both ways: far above a slice on a loaded machine, far below one wait.
TEST_F(TftpClientTest, CancelEndsEveryWaitSoon) {
    constexpr int kMinute = 60000;
    Ravik2::TftpWriteTimeouts waits;
    waits.requestAckMs = kMinute;
    waits.blockAckMs = kMinute;
    m_client.SetWriteTimeouts(waits);
    Ravik2::TftpReadPolicy policy = Ravik2::TftpReadPolicy::Corvel();
    policy.blockWaitMs = kMinute;
    m_client.SetReadPolicy(policy);
    struct Case {
        const char* what;
        bool write;
        bool answerRequest;
    } cases[] = {
        {"write request", true, false},
        {"write block", true, true},
        {"read block", false, false},
    };
    for (const Case& c : cases) {
        Peer listen;
        std::atomic<bool> cancel{false};
        m_client.SetCancelCheck([&cancel] { return cancel.load(); });
        // The stop comes once the client has sent what precedes the wait under test: the
        // request, or the first block after the request's answer.
        std::thread peer([&] {
            auto request = listen.Recv(30000);
            if (request && c.answerRequest) {
                listen.Send(Ack(0), request->from);
                listen.Recv(30000);
            }
            cancel = true;
        });
        Connect(listen.Port());
        const auto start = std::chrono::steady_clock::now();
        const int status = c.write ? Write(File("c.bin", Pattern(2000)), true) : Read("image.bin", 131072);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        peer.join();
        EXPECT_EQ(status, Ravik2::TFTP_STEP_ERROR) << c.what;
        EXPECT_STREQ(m_client.GetLastError(), Ravik2::kTftpCancelledText) << c.what;
        EXPECT_LT(elapsed, std::chrono::seconds(20)) << c.what;
        m_client.Close();
    }
    m_client.SetCancelCheck({});
}
