#pragma once
// Helpers shared by the TFTP tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "comm/tftp.h"
#include "comm/tftpsocket.h"
#include "net/netns.h"

namespace tftptest {

namespace fs = std::filesystem;

constexpr const char* kHomeIp = "10.8.0.1";
constexpr const char* kDeviceIp = "10.8.0.2";
constexpr size_t kImageSize = 130536;

inline std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random() & 0xFF);
    return s;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A device namespace behind a veth link (home tveth0 kHomeIp/24, device eth0 kDeviceIp/24), with
// a folder for the device's files (Root) and one for the test's own (Work).
class DeviceLink {
public:
    explicit DeviceLink(nettest::CNetBench& net) : m_net(net), m_dev(net.AddNamespace()) {
        m_root = fs::path(testing::TempDir()) / ("tftpdev_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        m_work = m_root.string() + "_work";
        fs::create_directories(m_work);
    }
    ~DeviceLink() {
        fs::remove_all(m_root);
        fs::remove_all(m_work);
    }
    bool Link(const std::string& deviceMac = "") {
        return m_net.AddVeth({m_net.Home(), "tveth0", std::string(kHomeIp) + "/24", ""},
                             {m_dev, "eth0", std::string(kDeviceIp) + "/24", deviceMac});
    }
    // Drops every nth UDP datagram each side receives, after it left the sender: a fixed
    // pattern (a counter, never chance), so a run never depends on luck. With n of 2 or more no
    // datagram is lost twice in a row unless n - 1 others arrive in between.
    bool AddLoss(int every) {
        const std::string n = std::to_string(every);
        const std::string last = std::to_string(every - 1);
        for (nettest::CNetns* ns : {&m_net.Home(), &m_dev}) {
            if (!ns->Run({"nft", "add table inet loss"}) ||
                !ns->Run({"nft", "add chain inet loss in { type filter hook input priority 0 ; }"}) ||
                !ns->Run({"nft", "add rule inet loss in meta l4proto udp numgen inc mod " + n +
                                     " == " + last + " drop"}))
                return false;
        }
        return true;
    }
    nettest::CNetns& Device() { return m_dev; }
    fs::path Root() const { return m_root; }
    fs::path Work() const { return m_work; }

private:
    nettest::CNetBench& m_net;
    nettest::CNetns& m_dev;
    fs::path m_root;
    fs::path m_work;
};

// A client set up for the device with the product's waits (the write request's answer 3 s, six
// sends of a block 2 s apart, five waits of 2 s for a block read), which leave wide margins on a
// loaded machine. Tests that lose datagrams on purpose, or meet a device that never answers, set
// shorter ones where a wait decides nothing.
struct Client {
    bool given;  // the caller's client, set up already
    std::unique_ptr<Ravik2::CTFTPClient> owned;
    Ravik2::CTFTPClient& tftp;
    fs::path dir;

    explicit Client(const fs::path& work, std::unique_ptr<Ravik2::CTFTPClient> client = nullptr)
        : given(client != nullptr),
          owned(client ? std::move(client) : std::make_unique<Ravik2::CWinSocketTFTPClient>()),
          tftp(*owned),
          dir(work) {
        tftp.SetWriteTimeouts(Ravik2::TftpWriteTimeouts{});
        tftp.SetReadPolicy(Ravik2::TftpReadPolicy::Corvel());
        if (!given) {
            tftp.SetClient(0, "", kDeviceIp, 69);
            tftp.Open();
        }
    }
    // Writes as the transfer thread does: up to three attempts to be answered, and a second
    // pass when the first one fails (a lost final ACK cannot be told from a lost transfer).
    int Write(const std::string& bytes, bool raw, const std::string& pid = "", int passes = 2) {
        fs::path file = dir / "upload.bin";
        WriteFile(file, bytes);
        tftp.SetExpectedPid(pid);
        int status = Ravik2::TFTP_STEP_ERROR;
        for (int pass = 0; pass < passes && status == Ravik2::TFTP_STEP_ERROR; ++pass) {
            for (int attempt = 0; attempt < 3 && status == Ravik2::TFTP_STEP_ERROR; ++attempt)
                status = tftp.StartWrite(file.c_str(), raw);
            while (status == Ravik2::TFTP_STEP_CONTINUE) status = tftp.Step();
        }
        return status;
    }
    int Read(const char* name, uint32_t capacity = Ravik2::kTftpImageReadCapacity) {
        tftp.SetSize(capacity);
        int status = tftp.StartRead(name);
        while (status == Ravik2::TFTP_STEP_CONTINUE) status = tftp.Step();
        return status;
    }
    std::string Received() const {
        return tftp.GetBuffer()
                   ? std::string(reinterpret_cast<const char*>(tftp.GetBuffer()), tftp.GetBytesTransferred())
                   : std::string();
    }
};

// A firmware file: '*', the big-endian sum of the body, the product id padded with NULs, the body.
inline std::string FirmwareFile(const std::string& pid, const std::string& body) {
    uint32_t sum = 0;
    for (unsigned char c : body) sum += c;
    std::string header(37, '\0');
    header[0] = '*';
    for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<char>(sum >> (24 - 8 * i));
    header.replace(5, pid.size(), pid);
    return header + body;
}

// The device's TFTP service played by tests/sim/tftp_responder.py inside a namespace; see that
// script for its modes and the JSON event lines it prints. A thread of its own reads the lines as
// they come, so that the responder never waits on a full pipe.
class TftpResponder {
public:
    TftpResponder() = default;
    TftpResponder(const TftpResponder&) = delete;
    TftpResponder& operator=(const TftpResponder&) = delete;
    ~TftpResponder() {
        m_stop = true;
        if (m_reader.joinable()) m_reader.join();
    }

    // Starts it serving root with the extra arguments ("--mode", "mute", ...); false when it does
    // not report ready within 30 s.
    bool Start(const nettest::CNetns& ns, const std::string& root,
               const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{"/usr/bin/python3",
                                      std::string(CORVEL_SOURCE_DIR) + "/tests/sim/tftp_responder.py",
                                      "--root", root};
        argv.insert(argv.end(), extra.begin(), extra.end());
        m_process = ns.Spawn(argv);
        auto line = m_process.ReadLine(30000);
        if (!line || line->find("\"ready\": true") == std::string::npos) return false;
        m_reader = std::thread([this] {
            while (!m_stop) {
                auto next = m_process.ReadLine(50);
                if (!next) continue;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_events.push_back(*next);
                m_changed.notify_all();
            }
        });
        return true;
    }
    // The next event line, after the one the last call found, that contains text; none within
    // timeoutMs.
    std::optional<std::string> WaitFor(const std::string& text, int timeoutMs = 30000) {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (; m_cursor < m_events.size(); ++m_cursor)
                if (m_events[m_cursor].find(text) != std::string::npos) return m_events[m_cursor++];
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                m_cursor == m_events.size())
                return std::nullopt;
        }
    }
    // Every event line so far, once at least `least` lines containing text have come (waited for
    // up to 10 s: the count a test expects never depends on how fast the responder runs) and
    // then nothing more has come for quietMs (which only catches extra lines).
    std::vector<std::string> Events(const std::string& text = "", size_t least = 0, int quietMs = 300) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto enough = [&] {
            size_t n = 0;
            for (const std::string& e : m_events) n += e.find(text) != std::string::npos;
            return n >= least;
        };
        m_changed.wait_for(lock, std::chrono::seconds(10), enough);
        while (m_changed.wait_for(lock, std::chrono::milliseconds(quietMs)) != std::cv_status::timeout) {
        }
        return m_events;
    }
    size_t Count(const std::string& text, size_t least = 0) {
        size_t n = 0;
        for (const std::string& e : Events(text, least)) n += e.find(text) != std::string::npos;
        return n;
    }

private:
    nettest::CProcess m_process;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    size_t m_cursor = 0;
};

}  // namespace tftptest
