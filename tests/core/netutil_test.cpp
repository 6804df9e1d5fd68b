#include "core/netutil.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <unistd.h>

#include <cstdio>

#include "core/cache.h"
#include "core/hextext.h"
#include "net/netns.h"
#include "store_util.h"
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

// A /32 adapter listed before a /24 one, a default route and a static route through the /24.
void TwoAdapters(nettest::CNetBench& net) {
    nettest::CNetns& home = net.Home();
    ASSERT_TRUE(net.AddVeth({home, "a32", "10.2.0.2/32", ""}, {home, "a32p", "", ""}));
    ASSERT_TRUE(net.AddVeth({home, "b24", "10.1.0.2/24", ""}, {home, "b24p", "", ""}));
    ASSERT_TRUE(home.Ip("route add default via 10.1.0.1 dev b24"));
    ASSERT_TRUE(home.Ip("route add 10.3.0.0/16 via 10.1.0.1 dev b24"));
}

// A reader record with its address and subnet.
uint32_t Reader(CCache& store, const std::string& ip, const std::string& subnet) {
    uint32_t id = store.CreateRecord("Ravik RF RDR");
    store.SetString(id, "Name", "Reader " + ip);
    store.SetString(id, "IpAdress", ip);
    store.SetString(id, "Subnet", subnet);
    return id;
}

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

TEST(NetworkHelpers, AdaptersMatchTheSystemsView) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        ASSERT_NO_FATAL_FAILURE(TwoAdapters(net));
        std::vector<Ravik2::CNetAdapter> adapters;
        Ravik2::GetAdapters(adapters);
        std::string listed;
        for (const auto& a : adapters)
            listed += a.name + " " + a.ip + " " + a.mask + " " + a.gateway + " " + a.mac + "\n";
        EXPECT_EQ(listed, RunCommand(kIpAdapters));
        EXPECT_EQ(Ravik2::GetAdapterCount(), 2);

        std::string mac, ip, mask, gateway;
        EXPECT_EQ(Ravik2::GetAdapterInfo(mac, ip, mask, gateway, 0), 1);
        EXPECT_EQ(ip + " " + gateway, "10.1.0.2 10.1.0.1");
        EXPECT_EQ(Ravik2::GetAdapterInfo(mac, ip, mask, gateway, 1), -1);
    });
}

TEST(NetworkHelpers, AdapterAndSourceTowardADevice) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        ASSERT_NO_FATAL_FAILURE(TwoAdapters(net));
        // The /32 adapter comes first and holds no subnet: it is passed over, not the end.
        EXPECT_EQ(Ravik2::GetAdapterIndexForIp("10.1.0.77"), static_cast<int>(if_nametoindex("b24")));
        for (const char* none : {"10.2.0.2", "10.9.9.9", "not an address"})
            EXPECT_EQ(Ravik2::GetAdapterIndexForIp(none), -1) << none;

        for (const char* ip : {"10.1.0.77", "10.3.4.5"}) {
            EXPECT_NE(IpRouteSource(ip), "") << ip;
            EXPECT_EQ(Ravik2::GetLocalIpForAddress(ip), IpRouteSource(ip)) << ip;
        }
        // Reached through the default route only: no local address.
        EXPECT_EQ(Ravik2::GetLocalIpForAddress("8.8.8.8"), "");
        EXPECT_EQ(Ravik2::GetLocalIpForAddress("0.0.0.0"), "");
    });
}

TEST(NetworkHelpers, ReaderSubnetAndAdapterChoice) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        CCache store;
        ASSERT_NO_FATAL_FAILURE(TwoAdapters(net));
        services_test::ScopedTestLog log;
        EXPECT_TRUE(Ravik2::IsReaderOnSameSubnet(store, Reader(store, "10.1.0.9", "255.255.255.0")));
        EXPECT_NE(log.Output().find("[Reader 10.1.0.9]["), std::string::npos) << log.Output();
        EXPECT_NE(log.Output().find("Check Server vs Reader - Reader on same Subnet"), std::string::npos);
        EXPECT_TRUE(Ravik2::IsReaderOnSameSubnet(store, Reader(store, "0.0.0.0", "")));
        EXPECT_FALSE(Ravik2::IsReaderOnSameSubnet(store, Reader(store, "10.3.4.5", "255.255.0.0")));
        EXPECT_FALSE(Ravik2::IsReaderOnSameSubnet(store, Reader(store, "10.1.0.9", "255.255.255.255")));
        EXPECT_NE(log.Output().find("Subnet not valid - Reader not on same Subnet"), std::string::npos);

        std::string ip, mac, name;
        int expected = static_cast<int>(if_nametoindex("b24"));
        EXPECT_EQ(Ravik2::FindAdapterForReader(store, Reader(store, "10.1.0.9", "255.255.255.0"), "10.1.0.9",
                                               ip, mac, name),
                  expected);
        EXPECT_EQ(ip + " " + name, "10.1.0.2 b24");
        EXPECT_TRUE(Ravik2::IsValidMac(mac)) << mac;
        // Behind a router: the adapter of the local address toward the reader.
        uint32_t routed = Reader(store, "10.3.4.5", "255.255.0.0");
        EXPECT_EQ(Ravik2::GetLocalIpForReader(store, routed), "10.1.0.2");
        EXPECT_EQ(Ravik2::FindAdapterForReader(store, routed, "10.3.4.5", ip, mac, name), expected);
        // Reached through the default route only: none.
        EXPECT_EQ(Ravik2::FindAdapterForReader(store, Reader(store, "8.8.8.8", "255.255.255.0"), "8.8.8.8",
                                               ip, mac, name),
                  -1);
    });
}

// With the store's lock held elsewhere the reader's address is unknown: no answer is guessed.
TEST(NetworkHelpers, ReaderChecksWithTheStoreLockNotHad) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        CCache store;
        ASSERT_NO_FATAL_FAILURE(TwoAdapters(net));
        const uint32_t near = Reader(store, "10.1.0.9", "255.255.255.0"),
                       routed = Reader(store, "10.3.4.5", "255.255.0.0");
        services_test::ScopedTestLog log;
        bool same = true;
        int adapter = 0;
        std::string localIp = "old", ip, mac, name;
        {
            storetest::LockHolder holder;
            storetest::RunTogether({
                [&] { same = Ravik2::IsReaderOnSameSubnet(store, near); },
                [&] { adapter = Ravik2::FindAdapterForReader(store, near, "10.1.0.9", ip, mac, name); },
                [&] { localIp = Ravik2::GetLocalIpForReader(store, routed); },
            });
        }
        EXPECT_FALSE(same);
        EXPECT_EQ(adapter, -1);
        EXPECT_EQ(localIp, "");
        EXPECT_NE(log.Output().find("IsReaderOnSameSubnet -- the store lock was not had"), std::string::npos)
            << log.Output();
        EXPECT_NE(log.Output().find("GetLocalIpForReader -- the store lock was not had"), std::string::npos);
        // The lock free again: the answers the store gives.
        EXPECT_TRUE(Ravik2::IsReaderOnSameSubnet(store, near));
        EXPECT_EQ(Ravik2::FindAdapterForReader(store, near, "10.1.0.9", ip, mac, name),
                  static_cast<int>(if_nametoindex("b24")));
        EXPECT_EQ(Ravik2::GetLocalIpForReader(store, routed), "10.1.0.2");
    });
}

TEST(NetworkHelpers, ArpEntriesAreAddedSeenAndDeleted) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        ASSERT_NO_FATAL_FAILURE(TwoAdapters(net));
        services_test::ScopedTestLog log;
        const std::string ip = "10.1.0.50";
        EXPECT_EQ(Ravik2::ArpLookup(ip), "");
        EXPECT_TRUE(Ravik2::AddArpEntry(ip, "02:00:0a:00:00:50", inet_addr(ip.c_str())));
        EXPECT_EQ(IpNeighbour(ip), "02:00:0a:00:00:50");
        EXPECT_EQ(Ravik2::ArpLookup(ip), "02:00:0A:00:00:50");
        EXPECT_NE(log.Output().find("Add Arp entry for 10.1.0.50 at adapter index"), std::string::npos);

        EXPECT_TRUE(Ravik2::DeleteArpEntry(ip, "02:00:0a:00:00:50"));
        EXPECT_EQ(IpNeighbour(ip), "");
        EXPECT_EQ(Ravik2::ArpLookup(ip), "");
        EXPECT_FALSE(Ravik2::DeleteArpEntry(ip, "02:00:0a:00:00:50"));  // refused: no such entry

        EXPECT_FALSE(Ravik2::AddArpEntry("10.9.9.9", "02:00:00:00:00:01", inet_addr("10.9.9.9")));
        EXPECT_NE(log.Output().find("Fail to find network adapter for 10.9.9.9"), std::string::npos);
        for (const char* bad : {"02:00:00:00:00", "02:00:00:00:00:5x", ""})
            EXPECT_FALSE(Ravik2::AddArpEntry("10.1.0.51", bad, inet_addr("10.1.0.51"))) << bad;
        EXPECT_EQ(IpNeighbour("10.1.0.51"), "");
    });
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

// A two-byte payload can make the computed UDP checksum 0, which on the wire means "no
// checksum": it is sent as 0xFFFF. (The one's-complement sum of a datagram is never 0, since the
// protocol number is in it, so 0xFFFF can only come from a computed 0.)
TEST(Checksums, ComputedUdpZeroIsSentAsAllOnes) {
    std::vector<uint8_t> frame = Frame(2);
    std::string payload;
    for (uint32_t word = 0; word <= 0xFFFF && payload.empty(); ++word) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
        if (Ravik2::UdpChecksum(frame.data(), bytes, 2) == 0xFFFF)
            payload.assign(reinterpret_cast<const char*>(bytes), 2);
    }
    ASSERT_EQ(payload.size(), 2u) << "no payload gives a computed 0";
    const std::string python = PythonChecksums(frame, payload);
    EXPECT_EQ(python.substr(python.find(' ') + 1), "65535\n");
}

}  // namespace
