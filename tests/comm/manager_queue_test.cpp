// The request queue, the pending requests and their time-outs.
#include <gtest/gtest.h>

#include <thread>

#include "core/debugout.h"
#include "manager_fixture.h"

using namespace managertest;
using RavikNG::CKeyValueMessage;

namespace {

CKeyValueMessage Request(const std::string& type, const std::string& requestId) {
    CKeyValueMessage message;
    message.SetName("Ravik");
    message.SetString("Type", type);
    if (!requestId.empty()) message.SetString("RequestId", requestId);
    return message;
}

std::string Dotted(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

class QueueTest : public ManagerTest {};

// Each request type waits its own time for a reply; the type compares without letter case.
TEST_F(QueueTest, PendingRequestTimeOutByType) {
    const std::vector<std::pair<std::string, uint32_t>> cases = {
        {"IPChangeRequest", 45000}, {"fieldupdate", 120000}, {"FIELDUPDATE", 120000}, {"SetParams", 10000},
        {"getparams", 10000},       {"LocalProc", 5000},     {"Command", 5000},
    };
    int n = 0;
    for (const auto& [type, timeout] : cases) {
        std::string id = "t";
        id += std::to_string(n++);
        manager->SendRequest(master, Request(type, id), true);
        std::unique_ptr<RavikNG::PendingRequest> pending = manager->TakePendingRequest(id);
        ASSERT_TRUE(pending) << type;
        EXPECT_EQ(pending->timeout, timeout) << type;
        EXPECT_EQ(pending->device, master);
        EXPECT_EQ(std::string(pending->type), type);
        EXPECT_EQ(pending->start, now.load());
        EXPECT_FALSE(manager->TakePendingRequest(id)) << "taken twice";
    }
    EXPECT_FALSE(manager->TakePendingRequest("never-sent"));
}

// A broadcast goes to 255.255.255.255:7011 whatever the device; a slave's unicast to its
// master's address on port 7778. The datagram keeps its line feeds and tabs and its NUL; the
// log line has neither line feeds nor tabs.
TEST_F(QueueTest, DestinationsTextAndLogLine) {
    manager->SendRequest(master, Request("Command", "1"), true);
    manager->SendRequest(ir, Request("GetParams", "2"), false);
    manager->SendRequest(espa, Request("GetParams", "3"), false);

    RavikNG::TX_MSG record;
    ASSERT_TRUE(manager->PopQueuedMessage(record));
    const std::string expected = Request("Command", "1").ToText();
    EXPECT_EQ(std::string(record.text), expected);
    EXPECT_NE(expected.find('\n'), std::string::npos);
    EXPECT_NE(expected.find('\t'), std::string::npos);
    EXPECT_EQ(record.length, expected.size() + 1);
    EXPECT_EQ(Dotted(record.destination), "255.255.255.255:7011");
    ASSERT_TRUE(manager->PopQueuedMessage(record));
    EXPECT_EQ(Dotted(record.destination), "192.0.2.50:7778");
    ASSERT_TRUE(manager->PopQueuedMessage(record));
    EXPECT_EQ(Dotted(record.destination), "192.0.2.60:7778");
    EXPECT_FALSE(manager->PopQueuedMessage(record));

    bool logged = false;
    for (const std::string& line : debug) {
        if (line.find("Send Request: ") == std::string::npos) continue;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), line.find_last_not_of('\n') + 1) << "one line: " << line;
        if (line.find("<Ravik><Type>Command</Type><RequestId>1</RequestId></Ravik>") != std::string::npos)
            logged = true;
    }
    EXPECT_TRUE(logged);
}

// Who gets a pending record: only a request with a request id for a nonzero device; a second
// request under the same id replaces the first.
TEST_F(QueueTest, PendingRecordRules) {
    manager->SendRequest(master, Request("GetParams", ""), true);
    manager->SendRequest(0, Request("GetParams", "a"), true);
    EXPECT_EQ(PendingCount(), 0u);
    manager->SendRequest(master, Request("GetParams", "b"), true);
    manager->SendRequest(ir, Request("SetParams", "b"), true);
    EXPECT_EQ(PendingCount(), 1u);
    std::unique_ptr<RavikNG::PendingRequest> pending = manager->TakePendingRequest("b");
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->device, ir);
    EXPECT_EQ(std::string(pending->type), "SetParams");
    EXPECT_EQ(manager->QueuedMessageCount(), 4u);  // every datagram is queued
}

// A device without an address (or the manager does not hold it) gets no datagram, since one for
// 0.0.0.0 would reach this computer; its pending record stays and times out.
TEST_F(QueueTest, RequestWithoutAddressIsNotSentButTimesOut) {
    const uint32_t lone = Add("Ravik RF RDR", {{"Neuron", "000A0B0000F1"}, {"UseDhcp", "1"}});
    manager->CreateDevice(lone, 0);
    manager->SendRequest(lone, Request("GetParams", "x1"), false);
    manager->SendRequest(99999, Request("GetParams", "x2"), false);
    EXPECT_EQ(manager->QueuedMessageCount(), 0u);
    EXPECT_EQ(PendingCount(), 2u);

    now += 10001;
    manager->ExpirePendingRequests();
    // Both expired; the one of the device the manager does not hold goes without a report, the
    // other is reported and asked again (and waits again, unsent).
    EXPECT_EQ(PendingCount(), 1u);
    EXPECT_EQ(manager->QueuedMessageCount(), 0u);
    EXPECT_EQ(sink.Lines("result"),
              std::vector<std::string>{"result " + std::to_string(lone) +
                                       " step=6 result=0 text=Fail to get response from reader"});
}

// Requests expire once more than their time has passed (read from the injected clock) and are
// reported by type; a retry of a failed synchronisation step is sent at once.
TEST_F(QueueTest, ExpiryByTypeWithReports) {
    struct Case {
        std::string type;
        uint32_t device;
        uint32_t timeout;
        std::string report;  // "" for none
    };
    const std::vector<Case> cases = {
        {"SetParams", ir, 10000, "step=5 result=0 text=Fail to get response from reader"},
        {"GetParams", master, 10000, "step=6 result=0 text=Fail to get response from reader"},
        {"IPChangeRequest", master, 45000, "step=4 result=0 text=Fail to get response from reader"},
        {"FieldUpdate", ir, 120000,
         "step=3 result=0 text=Fail to download firmeare(timeout)"
         " The device did not answer."},
        {"FieldUpdate", master, 120000, ""},
        {"LocalProc", master, 5000, ""},
    };
    for (const Case& c : cases) {
        sink.Clear();
        manager->SetFirmwareFile(c.device, "/tmp/fw.bin");
        const uint32_t start = now.load();
        manager->SendRequest(c.device, Request(c.type, "e1"), true);
        Sent();
        now = start + c.timeout;
        manager->ExpirePendingRequests();
        EXPECT_EQ(PendingId(c.device, c.type), "e1") << c.type << " expired at its time-out";
        now = start + c.timeout + 1;
        manager->ExpirePendingRequests();
        EXPECT_TRUE(manager->TakePendingRequest("e1") == nullptr) << c.type;
        const auto results = sink.Lines("result");
        if (c.report.empty()) {
            EXPECT_TRUE(results.empty()) << c.type;
        } else {
            ASSERT_EQ(results.size(), 1u) << c.type;
            EXPECT_EQ(results[0], "result " + std::to_string(c.device) + " " + c.report);
        }
        if (c.type == "FieldUpdate") {
            EXPECT_EQ(manager->GetFirmwareFile(c.device), "") << "kept firmware cleared";
        }
        // Failed synchronisation steps are retried with a new request of the same type.
        const bool retried = c.type == "SetParams" || c.type == "GetParams" || c.type == "IPChangeRequest";
        EXPECT_EQ(SentTypes(), retried ? c.type : "") << c.type;
        manager->ClearPendingRequests();
    }
}

// Datagrams queued from several threads leave in each thread's order, none lost or doubled.
TEST_F(QueueTest, ConcurrentSendersKeepTheirOrder) {
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                manager->SendRequest(0, Request("Command", std::to_string(t * 1000 + i)), true);
        });
    for (auto& thread : threads) thread.join();
    std::vector<int> last(kThreads, -1);
    int total = 0;
    for (const CKeyValueMessage& message : Sent()) {
        const int id = std::stoi(message.GetString("RequestId"));
        EXPECT_EQ(id % 1000, last[id / 1000] + 1);
        last[id / 1000] = id % 1000;
        ++total;
    }
    EXPECT_EQ(total, kThreads * kEach);
}

// A message whose text does not fit a datagram record is refused, not cut.
TEST_F(QueueTest, OversizedRequestIsRefused) {
    CKeyValueMessage message = Request("Command", "big");
    for (int i = 0; i < 20; ++i) message.SetString("Key" + std::to_string(i), std::string(60, 'v'));
    ASSERT_GT(message.ToText().size(), 1023u);
    manager->SendRequest(0, message, true);
    EXPECT_EQ(manager->QueuedMessageCount(), 0u);
}

}  // namespace
