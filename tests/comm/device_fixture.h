#pragma once
// A fixture installation in a store of the test's own for the device object tests: an RF reader
// master with a slave of every kind behind it, an LF primary and secondary, and an ESPA
// interface. The clock, the request counter and this computer's network are fixed (the services
// the test's device objects and manager are given), so every request a device object builds is
// known in advance.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "comm/message.h"
#include "comm/rfmaster.h"
#include "core/cache.h"

namespace devicetest {

// 2024-03-05 13:07:09 UTC: Tuesday 14:07:09 in Europe/Berlin.
inline constexpr std::time_t kFixedNow = 1709644029;

// The message as "Name" then one "key=value" per used slot, in wire order.
std::vector<std::string> Pairs(const RavikNG::CKeyValueMessage& message);
// The pairs joined by '|', without the name.
std::string Joined(const RavikNG::CKeyValueMessage& message);

class DeviceStoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A record of the type with the given fields; removed again after the test.
    uint32_t Add(const std::string& type, std::vector<std::pair<std::string, std::string>> fields);
    void Set(uint32_t id, const std::string& key, const std::string& value);
    std::string Get(uint32_t id, const std::string& key);

    CCache store;
    // The installation: ids of its records.
    uint32_t master = 0, ir = 0, rfSlave = 0, prox = 0, wiegand = 0, io = 0, rdu = 0, lfPrimary = 0,
             lfSecondary = 0, espa = 0, badge = 0;

    // What the device objects read of the machine: the clock at deviceTime and the network
    // below.
    RavikNG::PlatformServices services;
    std::atomic<std::time_t> deviceTime{kFixedNow};
    // The network this computer shows the masters: one adapter 192.0.2.10/24.
    RavikNG::MasterNetwork& network = services.network;
    std::vector<RavikNG::MasterNetwork::Adapter> adapters{{"192.0.2.10", "255.255.255.0"}};
    std::vector<std::string> arpEntries;  // "ip mac" of every ARP entry added

private:
    std::vector<uint32_t> m_records;
};

}  // namespace devicetest
