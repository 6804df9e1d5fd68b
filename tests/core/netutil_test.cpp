#include "core/netutil.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "utils_tempdir.h"

namespace {

std::string RunCommand(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

// Failures seen inside the namespace's child process, sent back to the test.
class Checks {
public:
    void Equal(const std::string& got, const std::string& expected, const std::string& what) {
        if (got != expected) m_failures << what << ": got [" << got << "] expected [" << expected << "]\n";
    }
    void True(bool condition, const std::string& what) {
        if (!condition) m_failures << what << "\n";
    }
    std::string Failures() const { return m_failures.str(); }

private:
    std::ostringstream m_failures;
};

// Runs the body in a child process with a network namespace of its own; returns the failures.
std::string InNetworkNamespace(const std::string& setup, const std::function<void(Checks&)>& body) {
    int channel[2];
    if (pipe(channel) != 0) return "pipe failed";
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Checks checks;
        if (unshare(CLONE_NEWNET) != 0)
            checks.True(false, "unshare(CLONE_NEWNET) failed");
        else if (std::system(setup.c_str()) != 0)
            checks.True(false, "network setup failed: " + setup);
        else
            body(checks);
        std::string failures = checks.Failures();
        ssize_t ignored = write(channel[1], failures.data(), failures.size());
        (void)ignored;
        _exit(0);
    }
    close(channel[1]);
    std::string failures;
    char buffer[4096];
    ssize_t got;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0) failures.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failures += "the namespace child did not end normally\n";
    return failures;
}

// A /32 adapter listed before a /24 one, a default route and a static route through the /24.
const char* const kTwoAdapters =
    "set -e; exec >/dev/null 2>&1; ip link set lo up;"
    "ip link add a32 type veth peer name a32p; ip link add b24 type veth peer name b24p;"
    "ip addr add 10.2.0.2/32 dev a32; ip addr add 10.1.0.2/24 dev b24;"
    "for l in a32 a32p b24 b24p; do ip link set $l up; done;"
    "ip route add default via 10.1.0.1 dev b24; ip route add 10.3.0.0/16 via 10.1.0.1 dev b24";

// name address mask gateway MAC of the adapters, as ip(8) reports them.
const char* const kIpAdapters =
    "ip -j addr show | /usr/bin/python3 -c '\n"
    "import json, socket, struct, subprocess, sys\n"
    "routes = json.loads(subprocess.run([\"ip\", \"-j\", \"route\", \"show\", \"default\"], "
    "capture_output=True,"
    " text=True).stdout)\n"
    "gateways = {r[\"dev\"]: r[\"gateway\"] for r in routes if \"gateway\" in r}\n"
    "for link in json.load(sys.stdin):\n"
    "    inet = [a for a in link[\"addr_info\"] if a[\"family\"] == \"inet\"]\n"
    "    if link[\"ifname\"] == \"lo\" or \"UP\" not in link[\"flags\"] or not inet: continue\n"
    "    bits = (0xFFFFFFFF << (32 - inet[0][\"prefixlen\"])) & 0xFFFFFFFF\n"
    "    print(link[\"ifname\"], inet[0][\"local\"], socket.inet_ntoa(struct.pack(\"!I\", bits)),"
    " gateways.get(link[\"ifname\"], \"0.0.0.0\"), link[\"address\"].upper())\n'";

std::string IpRouteSource(const std::string& ip) {
    std::string out = RunCommand(
        "ip -j route get " + ip +
        " | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)[0].get(\"prefsrc\",\"\"))'");
    return out.substr(0, out.find('\n'));
}

std::string IpNeighbour(const std::string& ip) {
    std::string out = RunCommand(
        "ip -j neigh show " + ip +
        " | /usr/bin/python3 -c 'import json,sys; print(\" \".join(n.get(\"lladdr\",\"\") for n in "
        "json.load(sys.stdin)))'");
    return out.substr(0, out.find('\n'));
}

class NetworkHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) FAIL() << "the network helper tests need root for network namespaces";
    }
};

TEST_F(NetworkHelpers, AdaptersMatchTheSystemsView) {
    std::string failures = InNetworkNamespace(kTwoAdapters, [](Checks& checks) {
        std::vector<Ravik2::CNetAdapter> adapters;
        Ravik2::GetAdapters(adapters);
        std::string listed;
        for (const auto& a : adapters)
            listed += a.name + " " + a.ip + " " + a.mask + " " + a.gateway + " " + a.mac + "\n";
        checks.Equal(listed, RunCommand(kIpAdapters), "adapter list");
        checks.Equal(std::to_string(Ravik2::GetAdapterCount()), "2", "adapter count");

        std::string mac, ip, mask, gateway;
        checks.Equal(std::to_string(Ravik2::GetAdapterInfo(mac, ip, mask, gateway, 0)), "1",
                     "adapter after 0");
        checks.Equal(ip + " " + gateway, "10.1.0.2 10.1.0.1", "second adapter");
        checks.Equal(std::to_string(Ravik2::GetAdapterInfo(mac, ip, mask, gateway, 1)), "-1",
                     "after the last");
    });
    EXPECT_EQ(failures, "");
}

TEST_F(NetworkHelpers, AdapterAndSourceTowardADevice) {
    std::string failures = InNetworkNamespace(kTwoAdapters, [](Checks& checks) {
        // The /32 adapter comes first and holds no subnet: it is passed over, not the end.
        checks.Equal(std::to_string(Ravik2::GetAdapterIndexForIp("10.1.0.77")),
                     std::to_string(if_nametoindex("b24")), "adapter for 10.1.0.77");
        for (const char* none : {"10.2.0.2", "10.9.9.9", "not an address"})
            checks.Equal(std::to_string(Ravik2::GetAdapterIndexForIp(none)), "-1",
                         std::string("adapter for ") + none);

        for (const char* ip : {"10.1.0.77", "10.3.4.5"}) {
            checks.True(!IpRouteSource(ip).empty(), std::string("ip route get ") + ip);
            checks.Equal(Ravik2::GetLocalIpForAddress(ip), IpRouteSource(ip),
                         std::string("source toward ") + ip);
        }
        // Reached through the default route only: no local address.
        checks.Equal(Ravik2::GetLocalIpForAddress("8.8.8.8"), "", "source toward 8.8.8.8");
        checks.Equal(Ravik2::GetLocalIpForAddress("0.0.0.0"), "", "source toward 0.0.0.0");
    });
    EXPECT_EQ(failures, "");
}

TEST_F(NetworkHelpers, ArpEntriesAreAddedSeenAndDeleted) {
    std::string failures = InNetworkNamespace(kTwoAdapters, [](Checks& checks) {
        services_test::ScopedTestLog log;
        const std::string ip = "10.1.0.50";
        checks.Equal(Ravik2::ArpLookup(ip), "", "lookup before adding");
        checks.True(Ravik2::AddArpEntry(ip, "02:00:0a:00:00:50", inet_addr(ip.c_str())), "add entry");
        checks.Equal(IpNeighbour(ip), "02:00:0a:00:00:50", "ip neigh after adding");
        checks.Equal(Ravik2::ArpLookup(ip), "02:00:0A:00:00:50", "lookup after adding");
        checks.True(log.Output().find("Add Arp entry for 10.1.0.50 at adapter index") != std::string::npos,
                    "add logged");

        checks.True(Ravik2::DeleteArpEntry(ip, "02:00:0a:00:00:50"), "delete entry");
        checks.Equal(IpNeighbour(ip), "", "ip neigh after deleting");
        checks.Equal(Ravik2::ArpLookup(ip), "", "lookup after deleting");
        checks.True(!Ravik2::DeleteArpEntry(ip, "02:00:0a:00:00:50"), "deleting a missing entry is refused");

        checks.True(!Ravik2::AddArpEntry("10.9.9.9", "02:00:00:00:00:01", inet_addr("10.9.9.9")),
                    "no adapter");
        checks.True(log.Output().find("Fail to find network adapter for 10.9.9.9") != std::string::npos,
                    "no adapter logged");
        checks.True(!Ravik2::AddArpEntry("10.1.0.51", "02:00:00:00:00", inet_addr("10.1.0.51")), "short MAC");
        checks.True(!Ravik2::AddArpEntry("10.1.0.51", "02:00:00:00:00:5x", inet_addr("10.1.0.51")),
                    "bad MAC");
        checks.Equal(IpNeighbour("10.1.0.51"), "", "nothing added for a malformed MAC");
    });
    EXPECT_EQ(failures, "");
}

// An Ethernet frame holding an IPv4 header and a UDP header before the payload.
std::vector<uint8_t> Frame(size_t payloadLength) {
    std::vector<uint8_t> frame(42, 0);
    frame[12] = 0x08;
    const uint8_t ip[20] = {0x45, 0, 0, 0, 0x12, 0x34, 0, 0, 64, 17, 0, 0, 192, 168, 1, 10, 192, 168, 1, 20};
    std::copy(std::begin(ip), std::end(ip), frame.begin() + 14);
    size_t total = 28 + payloadLength;
    frame[16] = static_cast<uint8_t>(total >> 8);
    frame[17] = static_cast<uint8_t>(total);
    const uint8_t udp[4] = {0xC3, 0x50, 0x00, 0x45};  // ports 50000 -> 69
    std::copy(std::begin(udp), std::end(udp), frame.begin() + 34);
    frame[38] = static_cast<uint8_t>((payloadLength + 8) >> 8);
    frame[39] = static_cast<uint8_t>(payloadLength + 8);
    return frame;
}

// The IPv4 and UDP checksums of a frame and payload as python3 computes them from the RFCs.
std::string PythonChecksums(const std::vector<uint8_t>& frame, const std::string& payload) {
    std::string hex;
    char pair[3];
    for (uint8_t b : frame) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    for (unsigned char b : payload) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return RunCommand(
        "/usr/bin/python3 -c '\n"
        "import sys, struct\n"
        "def csum(data):\n"
        "    if len(data) % 2: data += bytes(1)\n"
        "    s = sum(struct.unpack(\"!%dH\" % (len(data) // 2), data))\n"
        "    while s >> 16: s = (s & 0xFFFF) + (s >> 16)\n"
        "    return ~s & 0xFFFF\n"
        "f = bytes.fromhex(sys.argv[1])\n"
        "udp = f[34:40] + bytes(2) + f[42:]\n"
        "pseudo = f[26:34] + struct.pack(\"!BBH\", 0, 17, len(udp))\n"
        "u = csum(pseudo + udp) or 0xFFFF\n"
        "print(csum(f[14:34]), u)' " +
        hex);
}

TEST(Checksums, MatchAnIndependentComputation) {
    for (std::string payload : {std::string("\x00\x01octet\x00", 8), std::string("odd-length!"),
                                std::string(1, '\xFF'), std::string(513, '\xA5')}) {
        std::vector<uint8_t> frame = Frame(payload.size());
        uint16_t ipSum = Ravik2::IpHeaderChecksum(frame.data());
        uint16_t udpSum = Ravik2::UdpChecksum(frame.data(), reinterpret_cast<const uint8_t*>(payload.data()),
                                              payload.size());
        std::vector<uint8_t> wire = frame;
        wire.insert(wire.end(), payload.begin(), payload.end());
        EXPECT_EQ(std::to_string(ipSum) + " " + std::to_string(udpSum) + "\n",
                  PythonChecksums(frame, payload))
            << payload.size() << " bytes";

        // Written big-endian, the header checks to 0.
        frame[24] = static_cast<uint8_t>(ipSum >> 8);
        frame[25] = static_cast<uint8_t>(ipSum);
        EXPECT_EQ(Ravik2::IpHeaderChecksum(frame.data()), 0);
    }
    EXPECT_FALSE(Ravik2::IsWinPcapMissing());
}

}  // namespace
