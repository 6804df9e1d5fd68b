/*
 * Runs a python3 child inside a network namespace and gives a test two ways to talk to it.
 * Commands and answers go line by line through the process, while received datagrams come back
 * through a log file in a temporary directory that is read afresh on each call. Start must succeed
 * before the other calls mean anything, since it makes the directory and consumes the child's
 * first line.
 */
#include "net/simulator.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace nettest {

CSimulator::~CSimulator() {
    // The child is stopped first, so that it is not still writing its log while the directory is
    // removed.
    process_.Stop();
    if (!dir_.empty()) {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::filesystem::remove_all(dir_, ignored);
    }
}

bool CSimulator::Start(const CNetns& ns, const std::string& config_json) {
    char dir[] = "/tmp/devsim.XXXXXX";
    if (!mkdtemp(dir)) return false;
    // Stored before the spawn, so the directory is removed even when the start fails later.
    dir_ = dir;
    // The unnamed stream closes at the end of this statement, so the configuration is flushed
    // before the child opens it.
    std::ofstream(dir_ + "/config.json") << config_json;
    process_ = ns.Spawn({"/usr/bin/python3", SimulatorPath(), "--config", dir_ + "/config.json", "--log",
                         dir_ + "/received.jsonl"});
    auto line = process_.ReadLine(CProcess::kStartMs);
    return line && line->find("\"ready\": true") != std::string::npos;
}

std::string CSimulator::Command(const std::string& json) {
    if (!process_.WriteLine(json)) return {};
    return process_.ReadLine(60000).value_or("");
}

std::vector<std::string> CSimulator::Received() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ + "/received.jsonl");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> CSimulator::WaitReceived(size_t n, int timeout_ms) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto lines = Received();
        // The log is read before the clock is checked, so a timeout of 0 still reads once. After a
        // timeout the list may be shorter than n.
        if (lines.size() >= n || std::chrono::steady_clock::now() >= deadline) return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\b') {
            out += "\\b";
        } else if (c == '\f') {
            out += "\\f";
        } else if (c < 0x20 || c >= 0x80) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace nettest
