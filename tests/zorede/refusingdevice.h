#pragma once
// A device's TFTP service that refuses: every read request is answered with an ERROR whose text
// the test gives, one text per request, in order; with no text left it stays silent. Its socket
// is made in the device's namespace and served from a thread of the test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "net/netns.h"

namespace zoredetest {

class CRefusingDevice {
public:
    CRefusingDevice(const nettest::CNetns& device, const char* ip) {
        m_fd = device.Enter([] { return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); });
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(69);
        ::inet_pton(AF_INET, ip, &address.sin_addr);
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (m_bound) m_thread = std::thread([this] { Serve(); });
    }
    ~CRefusingDevice() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Bound() const { return m_bound; }
    // The next read request is answered with ERROR 0 and this text.
    void Refuse(const std::string& text) {
        std::lock_guard lock(m_mutex);
        m_texts.push_back(text);
    }
    int Requests() const { return m_requests; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd wait{m_fd, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            uint8_t packet[1024];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                ::recvfrom(m_fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 2 || packet[0] != 0 || packet[1] != 1) continue;  // read requests only
            ++m_requests;
            std::string answer;
            {
                std::lock_guard lock(m_mutex);
                if (m_texts.empty()) continue;
                answer = std::string("\0\5\0\0", 4) + m_texts.front() + '\0';
                m_texts.pop_front();
            }
            ::sendto(m_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    int m_fd = -1;
    bool m_bound = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::deque<std::string> m_texts;
    std::thread m_thread;
};

}  // namespace zoredetest
