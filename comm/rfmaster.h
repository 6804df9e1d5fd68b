#pragma once
// Masters with an IPv4 address of their own: the Ethernet RF reader ("Ravik RF RDR") and, with
// the same operations, the ESPA paging interface (espadevice.h). A master is readdressed by
// broadcast, told the tool's own address and port, has its local-processing image erased and
// downloaded, and keeps a copy of an image read back from it.
#include <vector>

#include "comm/platform.h"
#include "comm/readers.h"
#include "image/layout.h"

namespace RavikNG {

// The address and image side shared by the two kinds of master.
class CNetworkMaster {
public:
    virtual ~CNetworkMaster() = default;

    // The address in network byte order (0 when none).
    uint32_t GetIpAddress() const { return m_address; }
    uint32_t GetUseDhcp() const { return m_useDhcp; }
    std::string GetDescription() const { return std::string(); }
    bool IsUpdatingFirmware() const { return m_updatingFirmware; }

    // The tool's own address and mask on the master's network. False when there is no usable
    // adapter.
    bool GetServerAddress(std::string& address, std::string& mask) const;
    // Tells the master where the tool listens ("SetParams" with "ServerIP", "ServerPort",
    // "NewIP", "Destination"; no request id). False, nothing built, when the master has no device
    // id.
    bool SetServerAddressRequest(CKeyValueMessage& message);
    // The address-change request ("IPChangeRequest"), sent by broadcast. False, nothing built, when
    // the record is gone, there is no device id, no address and no DHCP (each with its reason in
    // error), or no usable adapter (error untouched).
    bool SetReaderAddress(std::string& error, CKeyValueMessage& message, int forceAddress, int addRequestId);
    // Checks the reply to an address change and takes its address into the object and the store.
    bool CheckAddressReply(const CKeyValueMessage& reply, std::string& error);
    // "LocalProc"/"Erase" with the given request id (the second text is not used). Always true.
    bool LocalProcEraseRequest(const std::string& requestId, const std::string& unused,
                               CKeyValueMessage& message);

    // Keeps a copy of an image read back from the master: a block of Ravik2::kImageSize bytes,
    // zero-filled past the given length.
    void SetImage(const uint8_t* data, size_t length);
    // The kept block, nullptr when none.
    const uint8_t* GetImage() const { return m_image.empty() ? nullptr : m_image.data(); }

    // What differs between the kinds of master.
    struct Kind {
        const char* deviceType;       // "DeviceType" of its address reply
        const char* invalidDevice;    // error text: no such record
        const char* invalidIpConfig;  // error text: no address and no DHCP
        bool noDhcpWhileUpdating;     // "UseDHCP" 0 while a firmware update runs
        bool eventPort16Bits;         // "EventServerPort" sent as the stored value's low 16 bits
    };

protected:
    explicit CNetworkMaster(const Kind& kind) : m_kind(&kind) {}
    CNetworkMaster(const CNetworkMaster&) = default;

    // The device object this master part belongs to.
    virtual const CNGDevice& Device() const = 0;
    // Address and DHCP flag from the record; clears the firmware-update flag.
    void LoadAddress();
    // The master's part of the parameters request after the opening keys: event server, server
    // address, date and time, and a new request id in the opening's slot.
    // false, the message emptied, when a stored value is past its declaration.
    bool AddMasterParameters(CKeyValueMessage& message) const;
    // The mask of the subnet around an address (host order): the master's stored subnet when it
    // holds the address, else a local adapter's that holds it; 0 when none is known. Addresses
    // are checked against it, so that no network or broadcast address is sent or stored.
    uint32_t MaskAround(uint32_t address) const;
    // The stored subnet (the adapter's mask when none is stored) and, when set by hand, the
    // gateway of an address change; false, the message emptied, when one is past its declaration.
    bool AddSubnetAndGateway(CKeyValueMessage& message, const std::string& adapterMask, bool quiet,
                             bool manualGateway, bool noDhcp) const;
    // Reads the master's stored address through its declaration, checked against its subnet.
    bool ReadAddress(uint64_t& address) const;
    // "FieldUpdate"/"ARM" to the record's Neuron; sets the firmware-update flag.
    void BuildBeginUpdate(const std::string& requestId, CKeyValueMessage& message);
    // Ends a firmware update: the flag is cleared.
    void EndUpdate() { m_updatingFirmware = false; }

private:
    // This computer's network as the device's services show it.
    const MasterNetwork& Network() const;

    const Kind* m_kind;
    uint32_t m_address = 0;
    uint32_t m_useDhcp = 0;
    bool m_updatingFirmware = false;
    std::vector<uint8_t> m_image;
};

// The Ethernet RF reader: the master of an RF installation.
class CRFReader : public CNGReader, public CNetworkMaster {
public:
    explicit CRFReader(CCache& store, uint32_t recordId, const PlatformServices& services);

    uint32_t GetMasterId() const override { return GetRecordId(); }
    std::unique_ptr<CNGDevice> Clone() const override {
        return std::unique_ptr<CNGDevice>(new CRFReader(*this));
    }
    void LoadFromDatabase() override;
    bool SetParametersRequest(CKeyValueMessage& message) override;
    void LoadParameters() override;
    void LoadInputNames() override;
    void BeginUpdateFirmware(const std::string& requestId, const std::string& unused,
                             CKeyValueMessage& message) override;
    // Clears the firmware-update flag and builds the date and time request: false, nothing
    // built, without a device id (the flag is cleared all the same).
    bool EndUpdateFirmware(const std::string& firmwarePath, CKeyValueMessage& message) override;
    bool SendRawData(const CKeyValueMessage& message, BadgeEvent& event) override;

protected:
    CRFReader(const CRFReader&) = default;
    const CNGDevice& Device() const override { return *this; }
};

}  // namespace RavikNG
