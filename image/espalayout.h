#pragma once
// The local-processing image of an ESPA paging interface ("ESPALocalProc.bin"): the same size,
// magic, time-zone table, holiday bitmap and badge-name table as the RF reader image, with its
// own pager, group-member, rule, expiry, input, badge and device tables between them.
#include "image/layout.h"

namespace Ravik2 {

constexpr int kPagerSlots = 512;
constexpr int kEspaGroupMemberSlots = 408;
constexpr int kEspaDeviceSlots = 400;
constexpr int kEspaTimeZoneUser = 15;  // slot 0 always holds the built-in default zone

#pragma pack(push, 1)

struct PagerRecord {
    uint32_t pagerNumber;
    uint8_t reserved[2];
    uint16_t timeZoneMask;
    uint32_t ruleMask;
};
static_assert(sizeof(PagerRecord) == 12);
static_assert(offsetof(PagerRecord, pagerNumber) == 0);
static_assert(offsetof(PagerRecord, reserved) == 4);
static_assert(offsetof(PagerRecord, timeZoneMask) == 6);
static_assert(offsetof(PagerRecord, ruleMask) == 8);

// Unlike the RF reader's badge record, it has no expiry slot.
struct EspaBadgeRecord {
    uint32_t badgeId;
    uint32_t ruleMask;
};
static_assert(sizeof(EspaBadgeRecord) == 8);
static_assert(offsetof(EspaBadgeRecord, badgeId) == 0);
static_assert(offsetof(EspaBadgeRecord, ruleMask) == 4);

struct EspaLPImage {
    ImageHeader header;
    PagerRecord pagers[kPagerSlots];
    GroupMemberRecord groupMembers[kEspaGroupMemberSlots];
    uint32_t triggerCount;
    TriggerRecord triggers[kTriggerSlots];
    ExpiryRecord expiries[kExpirySlots];
    InputRecord inputs[kInputSlots];
    uint32_t badgeCount;
    EspaBadgeRecord badges[kBadgeSlots];
    uint32_t deviceCount;
    DeviceRecord devices[kEspaDeviceSlots];
    TriggerMessage triggerMessages[kTriggerSlots];
    uint16_t triggerHoldTimes[kTriggerSlots];
    uint8_t reserved[2096];
    BadgeName badgeNames[kBadgeSlots];
};
static_assert(offsetof(EspaLPImage, header) == 0);
static_assert(offsetof(EspaLPImage, header.timeZones) == 0x00004);
static_assert(offsetof(EspaLPImage, header.holidays) == 0x00084);
static_assert(offsetof(EspaLPImage, pagers) == 0x00144);
static_assert(offsetof(EspaLPImage, groupMembers) == 0x01944);
static_assert(offsetof(EspaLPImage, triggerCount) == 0x02604);
static_assert(offsetof(EspaLPImage, triggers) == 0x02608);
static_assert(offsetof(EspaLPImage, expiries) == 0x02788);
static_assert(offsetof(EspaLPImage, inputs) == 0x02B88);
static_assert(offsetof(EspaLPImage, badgeCount) == 0x02D08);
static_assert(offsetof(EspaLPImage, badges) == 0x02D0C);
static_assert(offsetof(EspaLPImage, deviceCount) == 0x0C94C);
static_assert(offsetof(EspaLPImage, devices) == 0x0C950);
static_assert(offsetof(EspaLPImage, triggerMessages) == 0x0F510);
static_assert(offsetof(EspaLPImage, triggerHoldTimes) == 0x0F790);
static_assert(offsetof(EspaLPImage, reserved) == 0x0F7D0);
static_assert(offsetof(EspaLPImage, badgeNames) == 0x10000);
static_assert(sizeof(EspaLPImage) == kImageSize);
static_assert(std::is_trivially_copyable_v<EspaLPImage>);

#pragma pack(pop)

}  // namespace Ravik2
