#pragma once
// What the device manager tells the user interface, without any user-interface library.
//
// The manager's worker threads (receive, transmit, transfer) and the user-interface thread
// report through one INoticeSink: one operation per notice. Every payload is passed by
// reference and is valid only during the call, so an implementation copies what it keeps
// (the main window queues a copy to its own thread and returns at once). A sink must never
// block and must never call back into the manager from inside a notice; the manager never
// calls a sink while it holds the process-wide lock.
#include <cstdint>
#include <string>

namespace RavikNG {

// One heard badge report: thirteen 32-bit words, the first is the record's size (52).
struct BadgeEvent {
    uint32_t size = sizeof(BadgeEvent);
    uint32_t time = 0;          // receipt time, seconds since 1970-01-01
    uint32_t tick = 0;          // receipt time in milliseconds (monotonic tick)
    uint32_t reader = 0;        // record id of the reporting reader (the LF reader when one is named)
    uint32_t badgeRecord = 0;   // record id of the badge with the reported id, 0 when none
    uint32_t badgeId = 0;       // the reported badge id, low 32 bits
    uint32_t buttons = 0;       // button state
    uint32_t motion = 0;        // motion state
    uint32_t battery = 0;       // battery state
    uint32_t rssi = 0;          // received signal strength, 0..255
    uint32_t noise = 0;         // noise level
    uint32_t rssiReceived = 0;  // the "RSSI" value as read
    uint32_t readerKind = 0;    // 3 LF, 1 RF reader, 2 IR reader, 0 other readers
};
static_assert(sizeof(BadgeEvent) == 52, "BadgeEvent is thirteen 32-bit words");

// One answer to a device scan. Texts hold at most 31 characters and a NUL.
struct DeviceScanResult {
    char DeviceId[32] = {};
    char HostMAC[32] = {};
    char DeviceIP[32] = {};
    char DeviceType[32] = {};
    char SoftwareVersion[32] = {};
    uint32_t LocalProc = 0;      // "LocalProc" of an RF reader master or ESPA interface, else 0
    uint32_t ForeignServer = 0;  // 1 when such a master reports a server that is not this computer
    // Why no device can be what the answer reports (an id or address past its declaration: a
    // broadcast, network or zero address, an address of three parts, an id of all ones); empty
    // when it can. A refused answer is listed with its reason and cannot be added.
    char Refusal[256] = {};
};

// The result of a request, a synchronisation step or a transfer.
// Steps: 1 image read from a master, 2 image written to a master, 3 firmware,
// 4 set address, 5 set parameters, 6 get parameters.
// The steps a StepResult reports; the synchronisation of a device runs the last three in turn
// (a device that is not on the network starts at the parameters).
enum : uint32_t {
    kStepImageRead = 1,       // a master's image read back (upload)
    kStepImageWrite = 2,      // Download LP: the image written to a master
    kStepFirmware = 3,        // a firmware update
    kStepAddress = 4,         // synchronisation: the device's address set
    kStepParametersSent = 5,  // synchronisation: its parameters sent
    kStepParametersRead = 6,  // synchronisation: its parameters read back
};

struct StepResult {
    uint32_t step = 0;  // kStep...
    // 1 success, 0 failure
    char text[256] = {};  // "Successful" for every success, else the failure text
    uint32_t result = 0;
    // The device's synchronisation ends with this result: its last step passed, its last try
    // failed, or a step was refused (a stored value past its declaration), which is not tried again.
    bool ended = false;
};

// Values of the device-list change notice.
enum : uint32_t { kDeviceAdded = 0, kDeviceRemoved = 1 };

class INoticeSink {
public:
    virtual ~INoticeSink() = default;

    // A device record got (change 0) or lost (change 1) its device object.
    virtual void DeviceListChanged(uint32_t deviceId, uint32_t change) = 0;
    // A device answered a pending request; the whole datagram text.
    virtual void DeviceReply(const std::string& text) = 0;
    // A reader reported a badge.
    virtual void BadgeHeard(const BadgeEvent& event) = 0;
    // A device answered the scan broadcast.
    virtual void ScanResult(const DeviceScanResult& result) = 0;
    // A request, synchronisation step or transfer of a device ended.
    virtual void OperationResult(uint32_t deviceId, const StepResult& result) = 0;
    // A status line for the start page (a receive port could not be opened).
    virtual void StatusText(const std::string& text) = 0;
};

}  // namespace RavikNG
