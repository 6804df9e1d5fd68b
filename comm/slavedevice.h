#pragma once
// A device that the tool reaches through a master: the master relays its requests on its bus.
// A slave names itself in "SlaveId", reads its master from its record's "MasterId", keeps the
// bus statistics the master reports in its record, and builds the firmware-update messages a
// master relays.
#include "comm/ngdevice.h"

namespace RavikNG {

class CNGSlaveDevice : public virtual CNGDevice {
public:
    // Restarts the record's bus statistics ("TotalMsg", "CRCErrors", "NoAnswer" := 0).
    explicit CNGSlaveDevice(CCache& store, uint32_t recordId, const PlatformServices& services);

    uint32_t GetMasterId() const override;
    bool GetParametersRequest(CKeyValueMessage& message) override;
    // Adds "SlaveId"; the kinds open the message with the base version first.
    bool SetParametersRequest(CKeyValueMessage& message) override;
    void BeginUpdateFirmware(const std::string& requestId, const std::string& unused,
                             CKeyValueMessage& message) override;
    // "FieldUpdate"/"Slave" with the firmware's length and checksum after its 37-byte header.
    // Always built (true), also without a device id or a readable file.
    bool EndUpdateFirmware(const std::string& firmwarePath, CKeyValueMessage& message) override;
    void HandleEvent(const CKeyValueMessage& message) override;

protected:
    // A copy leaves the store's statistics alone.
    CNGSlaveDevice(const CNGSlaveDevice&) = default;
    // The base SetParametersRequest followed by the slave's "SlaveId".
    bool OpenSlaveParameters(CKeyValueMessage& message);
    // The units without a reader layer build their whole request: root, "SetParams" and
    // "SlaveId"; false without an id to address the unit by.
    bool OpenUnitParameters(CKeyValueMessage& message) const;
};

}  // namespace RavikNG
