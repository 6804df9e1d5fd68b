#pragma once
// The python3 device simulator (tests/sim/devsim.py) as a test sees it: started in a namespace
// with a JSON device configuration, driven by JSON command lines, and read back through its log of
// received datagrams (one JSON line each). See devsim.py for the configuration and commands.
//
//   nettest::CSimulator sim;
//   ASSERT_TRUE(sim.Start(dev, R"({"devices": [{"id": "00:11:22:33:44:55", "ip": "10.1.0.2"}]})"));
//   EXPECT_NE(sim.Command(R"({"cmd": "powerup", "device": "00:11:22:33:44:55"})"), "");
//   auto lines = sim.WaitReceived(1);
#include <string>
#include <vector>

#include "net/netns.h"

namespace nettest {

class CSimulator {
public:
    CSimulator() = default;
    CSimulator(const CSimulator&) = delete;
    CSimulator& operator=(const CSimulator&) = delete;
    ~CSimulator();

    // Starts the simulator inside ns; false when it does not report ready within 60 s.
    bool Start(const CNetns& ns, const std::string& config_json);
    // Sends one command line and returns the answer line; empty when none comes within 60 s.
    std::string Command(const std::string& json);
    // The log lines of the datagrams received so far.
    std::vector<std::string> Received() const;
    // Waits until at least n datagrams were logged (at most timeout_ms) and returns all lines.
    std::vector<std::string> WaitReceived(size_t n, int timeout_ms = 60000) const;

private:
    CProcess process_;
    std::string dir_;
};

// A JSON string literal of text (quotes, backslashes and control characters escaped, other bytes
// as \u00XX so that it matches what python's json module writes for latin-1 text).
std::string JsonString(const std::string& text);

}  // namespace nettest
