#pragma once
// Slave kinds without a reader layer: the input/output unit ("Ravik I/O Unit") and the remote
// display unit ("Ravik RDU"), a text display of four lines of at most 20 characters.
#include "comm/slavedevice.h"

namespace RavikNG {

class CSlaveIOUnit : public CNGSlaveDevice {
public:
    // The device base is built here whatever the flag says (it is virtual).
    explicit CSlaveIOUnit(CCache& store, uint32_t recordId, const PlatformServices& services,
                          bool /*mostDerived*/ = true)
        : CNGDevice(store, recordId, services), CNGSlaveDevice(store, recordId, services) {}
    std::unique_ptr<CNGDevice> Clone() const override {
        return std::unique_ptr<CNGDevice>(new CSlaveIOUnit(*this));
    }
    void LoadParameters() override;
    // "SetParams" with "SlaveId" and a request id; false without a device id.
    bool SetParametersRequest(CKeyValueMessage& message) override;

protected:
    CSlaveIOUnit(const CSlaveIOUnit&) = default;
};

class CSlaveRDU : public CNGSlaveDevice {
public:
    // Lines of the display and their width.
    static constexpr int kLines = 4;
    static constexpr size_t kLineWidth = 20;

    // The device base is built here whatever the flag says (it is virtual).
    explicit CSlaveRDU(CCache& store, uint32_t recordId, const PlatformServices& services,
                       bool /*mostDerived*/ = true)
        : CNGDevice(store, recordId, services), CNGSlaveDevice(store, recordId, services) {}
    std::unique_ptr<CNGDevice> Clone() const override {
        return std::unique_ptr<CNGDevice>(new CSlaveRDU(*this));
    }
    void LoadParameters() override;
    // "SetParams" with "SlaveId", the buzzer and a request id; false without a device id.
    bool SetParametersRequest(CKeyValueMessage& message) override;
    // Only the device id is compared.
    bool CheckSynchronization(const CKeyValueMessage& reply, std::string& error) override;
    // The command that shows the record's "StartupText" as the display's default message; built
    // also without a device id. false, nothing built, when the text is past its declaration (a
    // line past the display's width, a fifth line, a control character, a byte Windows-1252 does
    // not define, or <, > or &, which the message cannot carry).
    bool DisplayRequest(CKeyValueMessage& message);

    // The default startup text of a new display.
    static const char kDefaultStartupText[];

protected:
    CSlaveRDU(const CSlaveRDU&) = default;

private:
    // The record's "StartupText" as the display's lines: lines 1 to 3 end at a line feed, line 4
    // is everything after the third one (each within the display's width once declared).
    void StartupLines(std::string (&lines)[kLines]) const;
};

}  // namespace RavikNG
