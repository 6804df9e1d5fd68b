#pragma once
// Shared set-up of the device manager tests: the device fixture installation with a manager
// that holds its device objects, a recording notice sink and a clock the test moves.
#include <arpa/inet.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/message.h"
#include "comm/readermanager.h"
#include "comm/udpsocket.h"
#include "core/cache.h"
#include "core/debugout.h"
#include "core/records.h"
#include "core/storeread.h"
#include "device_fixture.h"
#include "tests/support/global_store.h"
#include "tests/support/notice_recorder.h"

namespace managertest {

// Empties the store, for a test that starts over.
inline void ResetStore(CCache& store) {
    testsupport::EmptyStore(store);
}

// A record of the type with the given fields.
inline uint32_t MakeRecord(CCache& store, const std::string& type,
                           const std::vector<std::pair<std::string, std::string>>& fields) {
    const uint32_t id = store.CreateRecord(type);
    for (const auto& [key, value] : fields) store.SetString(id, key, value);
    return id;
}

inline std::string Field(CCache& store, uint32_t id, const std::string& key) {
    return Ravik2::Text(store, id, key);
}

// Appends a word to a blank-separated list. (Appending piece by piece also keeps GCC 12 from
// a false -Wrestrict warning that `"text" + std::string` gives at -O3.)
inline void AppendWord(std::string& list, const std::string& word) {
    if (!list.empty()) list += ' ';
    list += word;
}

inline std::string Ids(const CDWordArray& ids) {
    std::string out;
    for (uint32_t id : ids) AppendWord(out, std::to_string(id));
    return out;
}

// Start-up without its product pauses, and a transfer thread that wakes often.
inline RavikNG::ManagerTiming FastTiming() {
    RavikNG::ManagerTiming timing;
    timing.rxOpenDelayMs = 0;
    timing.masterPauseMs = 0;
    timing.slavePauseMs = 0;
    timing.transferPeriodMs = 20;
    timing.transferPauseMs = 50;
    // Threads end within a wait slice; "did not end" is logged past this, which only a thread
    // that hangs reaches, never a slow machine.
    timing.joinTimeoutMs = 20000;
    return timing;
}

// A datagram as the tool would receive it.
inline void Deliver(RavikNG::CReaderManager& manager, const std::string& text,
                    const char* from = "192.0.2.50") {
    sockaddr_in sender{};
    sender.sin_family = AF_INET;
    inet_pton(AF_INET, from, &sender.sin_addr);
    manager.HandleMessage(text.c_str(), static_cast<int>(text.size()), sender);
}

// A device message text from key/value pairs.
inline std::string Message(const std::vector<std::pair<std::string, std::string>>& pairs) {
    RavikNG::CKeyValueMessage message;
    message.SetName("Ravik");
    for (const auto& [key, value] : pairs) message.SetString(key, value);
    return message.ToText();
}

// The fixture installation with every device object created, a recording sink and a clock.
class ManagerTest : public devicetest::DeviceStoreTest {
protected:
    void SetUp() override {
        devicetest::DeviceStoreTest::SetUp();
        Ravik2::SetDebugOutputSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(debugMutex);
            debug.push_back(line);
        });
        manager = std::make_unique<RavikNG::CReaderManager>(store, services);
        manager->SetClock([this] { return now.load(); });
        manager->SetNotifyWindow(&sink);
        for (uint32_t id : {master, ir, rfSlave, prox, wiegand, io, rdu, lfPrimary, lfSecondary, espa})
            manager->CreateDevice(id, 0);
    }
    void TearDown() override {
        manager->SetNotifyWindow(nullptr);
        manager.reset();
        Ravik2::SetDebugOutputSink({});
        for (const std::string& line : debug)
            EXPECT_EQ(line.find("notice sent while the process lock is held"), std::string::npos);
        devicetest::DeviceStoreTest::TearDown();
    }

    // The queued datagrams, taken off the queue, as parsed messages.
    std::vector<RavikNG::CKeyValueMessage> Sent() {
        std::vector<RavikNG::CKeyValueMessage> out;
        RavikNG::TX_MSG record;
        while (manager->PopQueuedMessage(record)) {
            RavikNG::CKeyValueMessage message;
            message.FromText(std::string_view(record.text, record.length));
            out.push_back(message);
            destinations.push_back(record.destination);
        }
        return out;
    }
    // The "Type" of each queued datagram, taken off the queue, joined by blanks.
    std::string SentTypes() {
        std::string out;
        for (const auto& message : Sent()) AppendWord(out, message.GetString("Type"));
        return out;
    }
    // The request id of the pending request of a type for a device; "" when none.
    std::string PendingId(uint32_t device, const std::string& type) {
        RavikNG::PendingPosition position = manager->FirstPendingRequest();
        std::string key;
        RavikNG::PendingRequest record;
        while (manager->NextPendingRequest(position, key, record))
            if (record.device == device && type == record.type) return key;
        return {};
    }
    size_t PendingCount() {
        RavikNG::PendingPosition position = manager->FirstPendingRequest();
        std::string key;
        RavikNG::PendingRequest record;
        size_t n = 0;
        while (manager->NextPendingRequest(position, key, record)) ++n;
        return n;
    }

    std::mutex debugMutex;
    std::vector<std::string> debug;  // the debugger output lines of the test
    std::atomic<uint32_t> now{1000};
    testsupport::CNoticeRecorder sink;
    std::unique_ptr<RavikNG::CReaderManager> manager;
    std::vector<sockaddr_in> destinations;
};

}  // namespace managertest
