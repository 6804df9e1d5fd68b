#pragma once
// A notice sink that records every notice of the device manager as one text line, in the
// order received, for tests and the test kit.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/notices.h"

namespace testsupport {

// One line per notice. Texts lose their carriage returns and tabs, and a line feed (the reason
// of a failure under its first text) becomes a blank, so a line stays one line.
inline std::string Flatten(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += ' ';
        else if (c != '\t' && c != '\r')
            out += c;
    }
    return out;
}

inline std::string NoticeLine(uint32_t id, const RavikNG::StepResult& r) {
    return "result " + std::to_string(id) + " step=" + std::to_string(r.step) +
           " result=" + std::to_string(r.result) + " text=" + Flatten(r.text);
}

inline std::string NoticeLine(const RavikNG::BadgeEvent& e) {
    char line[160];
    std::snprintf(line, sizeof line, "badge reader=%u badge=%u id=%u buttons=%u kind=%u", e.reader,
                  e.badgeRecord, e.badgeId, e.buttons, e.readerKind);
    return line;
}

inline std::string NoticeLine(const RavikNG::DeviceScanResult& r) {
    return std::string("scan id=") + r.DeviceId + " mac=" + r.HostMAC + " ip=" + r.DeviceIP +
           " type=" + r.DeviceType + " version=" + r.SoftwareVersion + " lp=" + std::to_string(r.LocalProc) +
           " foreign=" + std::to_string(r.ForeignServer) +
           (r.Refusal[0] ? std::string(" refused=") + Flatten(r.Refusal) : std::string());
}

class CNoticeRecorder : public RavikNG::INoticeSink {
public:
    void DeviceListChanged(uint32_t deviceId, uint32_t change) override {
        Add("list " + std::to_string(deviceId) + " " + std::to_string(change));
    }
    void DeviceReply(const std::string& text) override { Add("reply " + Flatten(text)); }
    void BadgeHeard(const RavikNG::BadgeEvent& event) override {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_badges.push_back(event);
        }
        Add(NoticeLine(event));
    }
    void ScanResult(const RavikNG::DeviceScanResult& result) override {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_scans.push_back(result);
        }
        Add(NoticeLine(result));
    }
    void OperationResult(uint32_t deviceId, const RavikNG::StepResult& result) override {
        Add(NoticeLine(deviceId, result));
    }
    void StatusText(const std::string& text) override { Add("status " + Flatten(text)); }

    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_lines;
    }
    // Lines that start with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& line : Lines())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    std::vector<RavikNG::BadgeEvent> Badges() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_badges;
    }
    std::vector<RavikNG::DeviceScanResult> Scans() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_scans;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lines.clear();
        m_badges.clear();
        m_scans.clear();
    }
    // Waits (up to timeoutMs, a margin that only a fault exhausts) until count lines with the
    // prefix were recorded.
    bool WaitFor(const std::string& prefix, size_t count, int timeoutMs = 30000) {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_cv.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            size_t n = 0;
            for (const auto& line : m_lines)
                if (line.rfind(prefix, 0) == 0) ++n;
            return n >= count;
        });
    }
    // Called with each line as it is recorded (the test kit prints them).
    std::function<void(const std::string&)> onLine;

private:
    void Add(const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_lines.push_back(line);
        }
        m_cv.notify_all();
        if (onLine) onLine(line);
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_lines;
    std::vector<RavikNG::BadgeEvent> m_badges;
    std::vector<RavikNG::DeviceScanResult> m_scans;
};

}  // namespace testsupport
