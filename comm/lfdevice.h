#pragma once
// Low-frequency units behind a master: the LF primary ("Ravik LF Master") with its LF id,
// sensitivity and optional Wiegand output, and the LF secondary ("Ravik LF Slave"). The primary
// takes over the LF id and sensitivity the unit reports, and refuses reserved LF ids in replies.
#include "comm/slavedevice.h"

namespace RavikNG {

// True for the LF ids a unit must not have: 0, 19, 53, 75, 77, 92, 127, 184, 213, 220, 254 and
// every value of 255 or more (and below 0).
bool IsReservedLFId(long long id);

class CRavikLFPrimary : public CNGSlaveDevice {
public:
    // The device base is built here whatever the flag says (it is virtual).
    explicit CRavikLFPrimary(CCache& store, uint32_t recordId, const PlatformServices& services,
                             bool /*mostDerived*/ = true)
        : CNGDevice(store, recordId, services), CNGSlaveDevice(store, recordId, services) {}
    std::unique_ptr<CNGDevice> Clone() const override {
        return std::unique_ptr<CNGDevice>(new CRavikLFPrimary(*this));
    }
    void LoadParameters() override;
    bool SetParametersRequest(CKeyValueMessage& message) override;
    bool CheckSynchronization(const CKeyValueMessage& reply, std::string& error) override;
    bool ActivateOutputRequest(uint32_t port, uint32_t state, uint32_t duration, const std::string& requestId,
                               CKeyValueMessage& message) override {
        return CNGDevice::ActivateOutputRequest(port, state, duration, requestId, message);
    }
    void HandleEvent(const CKeyValueMessage& message) override;

protected:
    CRavikLFPrimary(const CRavikLFPrimary&) = default;

private:
    // Stores a reported LF id when it differs from the record's.
    void TakeLFId(long long id);
    // Stores the message's "Sensitivity" text, unless it is a number beyond the int range
    // (refused with a log line).
    void TakeSensitivity(const CKeyValueMessage& message);
};

class CRavikLFSecondary : public CNGSlaveDevice {
public:
    // The device base is built here whatever the flag says (it is virtual).
    explicit CRavikLFSecondary(CCache& store, uint32_t recordId, const PlatformServices& services,
                               bool /*mostDerived*/ = true)
        : CNGDevice(store, recordId, services), CNGSlaveDevice(store, recordId, services) {}
    std::unique_ptr<CNGDevice> Clone() const override {
        return std::unique_ptr<CNGDevice>(new CRavikLFSecondary(*this));
    }
    void LoadParameters() override;
    bool SetParametersRequest(CKeyValueMessage& message) override { return OpenSlaveParameters(message); }

protected:
    CRavikLFSecondary(const CRavikLFSecondary&) = default;
};

}  // namespace RavikNG
