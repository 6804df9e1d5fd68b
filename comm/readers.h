#pragma once
// Badge readers. CNGReader turns a reader's "BadgeMessage" into a BadgeEvent after range checks
// and adds the reader parameters (RSSI threshold, noise filter, events-only, buzzer, sensitivity)
// to the parameters request and its check. The reader kinds on a master's bus combine it with
// the slave layer over the one shared device base.
#include "comm/notices.h"
#include "comm/slavedevice.h"

namespace RavikNG {

// Reader kinds of a BadgeEvent.
enum : uint32_t { kReaderKindRF = 1, kReaderKindIR = 2, kReaderKindLF = 3 };

class CNGReader : public virtual CNGDevice {
public:
    explicit CNGReader(CCache& store, uint32_t recordId, const PlatformServices& services);

    // Fills the event from a badge report; false when the report is refused. Reported numbers
    // are read saturating at the int limits, so a huge value is out of range rather than wrapped.
    virtual bool SendRawData(const CKeyValueMessage& message, BadgeEvent& event);
    void SetReaderSetting(uint32_t setting) { m_readerSetting = setting; }
    // The noise level of the last accepted badge report (0 until one arrives).
    uint32_t GetReaderSetting() const { return m_readerSetting; }

    // Reader defaults after the base ones.
    void LoadParameters() override;
    // The reader keys only (no root, type or request id): the kinds call it after the base.
    bool SetParametersRequest(CKeyValueMessage& message) override;
    // The base check, then RSSI threshold, noise filter, events-only and buzzer.
    bool CheckSynchronization(const CKeyValueMessage& reply, std::string& error) override;

protected:
    CNGReader(const CNGReader&) = default;
    // The reader layer's parse; on success the event's reader kind becomes kind unless the
    // report came through an LF unit.
    bool ParseAs(uint32_t kind, const CKeyValueMessage& message, BadgeEvent& event);

private:
    uint32_t m_readerSetting = 0;
};

// The parameters request of the reader kinds on a bus: base, "SlaveId", reader keys.
class CBusReader : public CNGReader, public CNGSlaveDevice {
public:
    explicit CBusReader(CCache& store, uint32_t recordId, const PlatformServices& services)
        : CNGDevice(store, recordId, services),
          CNGReader(store, recordId, services),
          CNGSlaveDevice(store, recordId, services) {}

    uint32_t GetMasterId() const override { return CNGSlaveDevice::GetMasterId(); }
    bool GetParametersRequest(CKeyValueMessage& message) override {
        return CNGSlaveDevice::GetParametersRequest(message);
    }
    bool SetParametersRequest(CKeyValueMessage& message) override;
    void BeginUpdateFirmware(const std::string& requestId, const std::string& unused,
                             CKeyValueMessage& message) override {
        CNGSlaveDevice::BeginUpdateFirmware(requestId, unused, message);
    }
    bool EndUpdateFirmware(const std::string& firmwarePath, CKeyValueMessage& message) override {
        return CNGSlaveDevice::EndUpdateFirmware(firmwarePath, message);
    }
    void HandleEvent(const CKeyValueMessage& message) override { CNGSlaveDevice::HandleEvent(message); }
    void LoadParameters() override { CNGReader::LoadParameters(); }
    bool CheckSynchronization(const CKeyValueMessage& reply, std::string& error) override {
        return CNGReader::CheckSynchronization(reply, error);
    }

protected:
    CBusReader(const CBusReader&) = default;
    // Base request, "SlaveId" and the reader keys; false when any fails.
    bool OpenReaderParameters(CKeyValueMessage& message);
    // The reader defaults, then the kind's numbers of inputs and outputs.
    void LoadBusDefaults(int inputs, int outputs);
};

// IR reader behind a master ("Ravik IR RDR").
class CIRReader : public CBusReader {
public:
    // The device base is built here whatever the flag says (it is virtual).
    explicit CIRReader(CCache& store, uint32_t recordId, const PlatformServices& services,
                       bool /*mostDerived*/ = true)
        : CNGDevice(store, recordId, services), CBusReader(store, recordId, services) {}
    std::unique_ptr<CNGDevice> Clone() const override {
        return std::unique_ptr<CNGDevice>(new CIRReader(*this));
    }
    void LoadParameters() override;
    bool SendRawData(const CKeyValueMessage& message, BadgeEvent& event) override;

protected:
    CIRReader(const CIRReader&) = default;
};

// RF reader behind a master ("Ravik RF Slave").
class CSlaveRFReader : public CBusReader {
public:
    // The device base is built here whatever the flag says (it is virtual).
    explicit CSlaveRFReader(CCache& store, uint32_t recordId, const PlatformServices& services,
                            bool /*mostDerived*/ = true)
        : CNGDevice(store, recordId, services), CBusReader(store, recordId, services) {}
    std::unique_ptr<CNGDevice> Clone() const override {
        return std::unique_ptr<CNGDevice>(new CSlaveRFReader(*this));
    }
    void LoadParameters() override;
    bool SendRawData(const CKeyValueMessage& message, BadgeEvent& event) override;
    uint32_t GetReaderType() const { return kReaderKindRF; }

protected:
    CSlaveRFReader(const CSlaveRFReader&) = default;
};

// Wiegand interface reader behind a master ("Ravik Wiegand IF").
class CWIReader : public CBusReader {
public:
    // The device base is built here whatever the flag says (it is virtual).
    explicit CWIReader(CCache& store, uint32_t recordId, const PlatformServices& services,
                       bool /*mostDerived*/ = true)
        : CNGDevice(store, recordId, services), CBusReader(store, recordId, services) {}
    std::unique_ptr<CNGDevice> Clone() const override {
        return std::unique_ptr<CNGDevice>(new CWIReader(*this));
    }
    void LoadParameters() override;
    bool SendRawData(const CKeyValueMessage& message, BadgeEvent& event) override;

protected:
    CWIReader(const CWIReader&) = default;
};

// Proximity card reader behind a master ("Ravik Proximity"), with five reader values of its own
// read from the record, and a Wiegand flag given at construction.
class CProxReader : public CBusReader {
public:
    CProxReader(CCache& store, uint32_t recordId, const PlatformServices& services, uint32_t wiegand,
                bool mostDerived = true);
    std::unique_ptr<CNGDevice> Clone() const override {
        return std::unique_ptr<CNGDevice>(new CProxReader(*this));
    }
    void LoadFromDatabase() override;
    void LoadParameters() override;
    bool SetParametersRequest(CKeyValueMessage& message) override;
    bool CheckSynchronization(const CKeyValueMessage& reply, std::string& error) override;
    bool SendRawData(const CKeyValueMessage& message, BadgeEvent& event) override;
    uint32_t GetReaderType() const { return 3; }

protected:
    CProxReader(const CProxReader&) = default;

private:
    void ReadValues();

    std::string m_facilityCode;  // hexadecimal digits
    int m_wiegandLength = 0;
    int m_shabbat = 0;
    uint32_t m_wiegand = 0;
    int m_longRead = 0;
    int m_enableLongRead = 0;
};

}  // namespace RavikNG
