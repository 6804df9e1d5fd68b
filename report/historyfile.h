#pragma once
// The history file a master device keeps of the events it handled ("lpHistory.bin"):
// 131,072 bytes, little-endian, the magic 0xAA55AA55 and two banks of 4080 event records.
// Bank B holds the older events and is read first.
#include <cstddef>
#include <cstdint>

namespace Zorede {

constexpr size_t kHistorySize = 0x20000;
constexpr size_t kHistoryBankA = 4;
constexpr size_t kHistoryBankB = 0x10000;
constexpr int kHistoryBankRecords = 4080;

#pragma pack(push, 1)
// One event. word0: bit 0 empty slot, bits 1-7 event code, bits 8-23 event data (the LF id for
// LF events). word1: the reporting device's id (the event data for LF events). word2: the badge
// id (the 0-based input number for input events). word3: the time, packed.
struct HistoryRecord {
    uint32_t word0;
    uint32_t deviceId;
    uint32_t source;
    uint32_t time;

    bool IsEmpty() const { return (word0 & 1u) != 0; }
    uint8_t EventCode() const { return static_cast<uint8_t>((word0 >> 1) & 0x7Fu); }
    uint32_t Value() const { return (word0 >> 8) & 0xFFFFu; }
};
#pragma pack(pop)
static_assert(sizeof(HistoryRecord) == 16);
static_assert(offsetof(HistoryRecord, deviceId) == 4);
static_assert(offsetof(HistoryRecord, source) == 8);
static_assert(offsetof(HistoryRecord, time) == 12);
static_assert(kHistoryBankA + kHistoryBankRecords * sizeof(HistoryRecord) <= kHistoryBankB);
static_assert(kHistoryBankB + kHistoryBankRecords * sizeof(HistoryRecord) <= kHistorySize);

}  // namespace Zorede
