#pragma once
// The device objects: one object per field device of the configuration, created by the device
// manager from the device's store record. An object knows its record id and its device id (the
// record's "Neuron" in MAC form), builds the key/value requests its kind understands, checks the
// replies against the configuration and writes what the device reports back into its record.
//
// Objects hold almost no state: configuration values are read from the store when a request is
// built. Builders fill a message that the caller constructed empty; the order in which a builder
// sets its keys is their order on the wire. A builder with a bool result reports whether the
// message may be sent: false means nothing was built (the message is left empty) and nothing must
// be sent. Which builders can refuse is noted at each one; most refuse a device without a device
// id. Building never sends: the device manager sends what was built.
//
// Objects have no lock of their own; the manager calls them while it holds the process-wide lock.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "comm/message.h"

class CCache;

namespace RavikNG {

struct PlatformServices;

// The root name of every device message.
inline constexpr char kMessageRoot[] = "Ravik";

class CNGDevice {
public:
    // The services (the clock, this computer's network) outlive the object and its copies.
    CNGDevice(CCache& store, uint32_t recordId, const PlatformServices& services);
    virtual ~CNGDevice();
    CNGDevice& operator=(const CNGDevice&) = delete;

    uint32_t GetRecordId() const { return m_recordId; }
    // The store that holds the device's record (the manager's).
    CCache& Store() const { return m_store; }
    // The machine as the device's owner sees it, and the time its clock gives now.
    const PlatformServices& Services() const { return *m_services; }
    std::time_t Now() const;
    // True when the device is reached through a master (its master is not itself).
    bool IsSlave() const { return GetMasterId() != m_recordId; }

    // ---- identity
    // A master returns its own record id; a slave the "MasterId" of its record (0 when missing).
    virtual uint32_t GetMasterId() const = 0;
    // A new object of the same class and state, owned by the caller.
    virtual std::unique_ptr<CNGDevice> Clone() const = 0;
    // The device id: the record's "Neuron" as six colon-separated pairs, "" when none.
    virtual std::string GetDeviceId() const { return m_deviceId; }
    virtual void SetDeviceId(const std::string& deviceId) { m_deviceId = deviceId; }
    // Reads the device id from the record's "Neuron".
    virtual void LoadFromDatabase();

    // ---- firmware update
    // The "FieldUpdate" request that starts an update (the second text is not used).
    virtual void BeginUpdateFirmware(const std::string& requestId, const std::string& unused,
                                     CKeyValueMessage& message) = 0;
    // The request that ends an update. The base builds nothing and returns false; a slave always
    // builds its request (true); a master (RF reader, ESPA) builds the date and time request and
    // returns false, building nothing, without a device id.
    virtual bool EndUpdateFirmware(const std::string& firmwarePath, CKeyValueMessage& message);

    // ---- request builders
    // The parameters query; false, nothing built, without a device id (every kind).
    virtual bool GetParametersRequest(CKeyValueMessage& message);
    // The parameters request of the kind; false, nothing built, without a device id (every kind).
    virtual bool SetParametersRequest(CKeyValueMessage& message);
    // The date and time request; true when the message was filled (false: no device id).
    virtual bool SetDateTimeRequest(CKeyValueMessage& message);
    // The unregister request; true when the message was filled (false: no device id).
    virtual bool UnregisterRequest(CKeyValueMessage& message);
    // The commands below always build their message and return true, even without a device id.
    virtual bool ActivateOutputRequest(uint32_t port, uint32_t state, uint32_t duration,
                                       const std::string& requestId, CKeyValueMessage& message);
    // The buzzer pulse: output 250 closed for 3000 ms.
    virtual bool PulseOutputRequest(const std::string& requestId, CKeyValueMessage& message);
    virtual bool ResetRequest(const std::string& requestId, CKeyValueMessage& message);
    virtual bool TestRequest(const std::string& requestId, CKeyValueMessage& message, int repeat,
                             int clearStatistics);

    // ---- what may be sent
    // Every stored value a builder sends is read through its declaration (core/fielddecl.h). A
    // value past its declaration makes the builder refuse: it returns false with the message left
    // empty, and keeps the reason, which names the device, the field and the value. The reason
    // of the last refusal, taken once; "" when the last failed build (or none) refused nothing.
    std::string TakeRefusal() const;
    // How SendStored writes a value it read.
    enum class SendAs {
        Number,   // plain decimal (a hex id's value too)
        Text,     // as stored
        Address,  // four plain decimal parts
    };
    // Sets the message key to the record's field, read through its declaration. false, with the
    // message emptied and the reason kept, when the declaration refuses the value. mask: the
    // subnet whose network and broadcast addresses an address field may not be (0: none known).
    bool SendStored(CKeyValueMessage& message, const char* messageKey, const char* storeKey,
                    SendAs as = SendAs::Number, uint32_t mask = 0) const;
    // The record's field read through its declaration; false with the reason kept when refused.
    bool ReadStored(const char* storeKey, uint64_t& value, uint32_t mask = 0) const;
    // Keeps the reason (logged) and empties the message; false.
    bool Refuse(CKeyValueMessage& message, const std::string& reason) const;
    // Whether the device has an id to be addressed by; false, with the reason naming the stored
    // "Neuron" kept when the declaration refuses it.
    bool HasDeviceId() const;
    // Sets the key to the device id (the record's "Neuron", a stored field).
    void SetDeviceIdKey(CKeyValueMessage& message, const char* key) const;
    // The record's "Name", or the device id when it has none.
    std::string ShownName() const;

    // ---- replies, events and defaults
    // Compares a parameters reply with the configuration; false with the mismatch text.
    virtual bool CheckSynchronization(const CKeyValueMessage& reply, std::string& error);
    // Writes the defaults of the kind into a new record.
    virtual void LoadParameters();
    // Writes "InputName_<n>" = "Input #<n>" for the record's inputs.
    virtual void LoadInputNames();
    // Takes in an unsolicited device message (supervision, test results, statistics).
    virtual void HandleEvent(const CKeyValueMessage& message);

    // ---- files kept for the next transfer
    virtual void SetFirmwareFile(const std::string& path) { m_firmwareFile = path; }
    virtual void SetLPImageFile(const std::string& path) { m_imageFile = path; }
    virtual std::string GetLPImageFile() const { return m_imageFile; }
    // The bytes built for the image transfer: sent in place of the file's (which another
    // instance may build anew in between); none: the file is read.
    void SetLPImageBytes(std::shared_ptr<const std::string> bytes) { m_imageBytes = std::move(bytes); }
    std::shared_ptr<const std::string> GetLPImageBytes() const { return m_imageBytes; }
    virtual std::string GetFirmwareFile() const { return m_firmwareFile; }

protected:
    CNGDevice(const CNGDevice&) = default;

    // Opens a message: root name and "Type".
    static void OpenMessage(CKeyValueMessage& message, const char* type);
    // Adds "SlaveId" = device id when the device is a slave.
    void AddSlaveId(CKeyValueMessage& message) const;
    // The given request id, or a new one when it is empty.
    static std::string RequestIdOr(const std::string& requestId);
    // Trace line about this device (prefixed with the record's "Name").
    void TraceDevice(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // A refused or corrected device value, written to the log file with the record id.
    void LogDevice(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // ---- the device's record in the store (a missing field reads as "" or 0)
    std::string GetField(const char* key) const;
    int GetFieldInt(const char* key) const;
    uint32_t GetFieldULong(const char* key) const;
    void SetField(const char* key, const std::string& value) const;
    void SetFieldInt(const char* key, int value) const;
    void SetFieldULong(const char* key, uint32_t value) const;

private:
    CCache& m_store;
    const PlatformServices* m_services;
    uint32_t m_recordId;
    std::string m_deviceId;
    std::string m_imageFile;
    std::shared_ptr<const std::string> m_imageBytes;
    std::string m_firmwareFile;
    mutable std::string m_refusal;
};

// ---- helpers shared by the device kinds

// "Date" ("%m/%d/%Y %w") and "Time" ("%H:%M:%S") of a moment in the local time zone, read from
// the environment (TZ) at each call.
std::string FormatRequestDate(std::time_t when);
std::string FormatRequestTime(std::time_t when);
// The low 32 bits of the hexadecimal digits at the start of a text (0 when none).
uint32_t HexLow32(const std::string& text);
// True when a reply's integer (read by the numeric rule, 0 when missing or not numeric) equals the
// configured value. A number beyond the int range never does, whatever its low bits are; reported,
// when given, receives the value read (saturated at the int limits).
bool ReportedEquals(const CKeyValueMessage& reply, const char* key, int configured, int* reported = nullptr);

}  // namespace RavikNG
