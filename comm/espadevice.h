#pragma once
// The Ethernet ESPA 4.4.4 paging interface ("Ravik ESPA"): a master with an address of its own,
// without the reader layer. It carries the same address and image operations as the RF reader
// master.
#include "comm/rfmaster.h"

namespace RavikNG {

class CEspaDevice : public virtual CNGDevice, public CNetworkMaster {
public:
    explicit CEspaDevice(CCache& store, uint32_t recordId, const PlatformServices& services);

    // An ESPA interface is its own master: its requests carry no "SlaveId".
    uint32_t GetMasterId() const override { return GetRecordId(); }
    std::unique_ptr<CNGDevice> Clone() const override {
        return std::unique_ptr<CNGDevice>(new CEspaDevice(*this));
    }
    void LoadFromDatabase() override;
    bool SetParametersRequest(CKeyValueMessage& message) override;
    void BeginUpdateFirmware(const std::string& requestId, const std::string& unused,
                             CKeyValueMessage& message) override;
    // Clears the firmware-update flag and builds the date and time request: false, nothing
    // built, without a device id (the flag is cleared all the same).
    bool EndUpdateFirmware(const std::string& firmwarePath, CKeyValueMessage& message) override;
    // Always ready.
    bool IsReady(uint32_t, uint32_t) const { return true; }

protected:
    CEspaDevice(const CEspaDevice&) = default;
    const CNGDevice& Device() const override { return *this; }
};

}  // namespace RavikNG
