#pragma once
// The TFTP client that sends its datagrams as hand-built Ethernet frames through libpcap,
// addressed to the device's own MAC on the local link or to the gateway's beyond it; answers
// arrive on an ordinary UDP socket whose port the frames carry as their source port.
//
// CreateTftpClient picks the transport for a device: frames when libpcap can be used, else the
// socket transport, with a log line that says why.
#include <pcap/pcap.h>

#include <cstdint>
#include <memory>
#include <string>

#include "comm/tftp.h"

namespace Ravik2 {

// The libpcap functions the frame transport uses; tests replace them to make libpcap fail.
struct PcapFunctions {
    int (*findalldevs)(pcap_if_t** devices, char* error);
    void (*freealldevs)(pcap_if_t* devices);
    pcap_t* (*open_live)(const char* device, int snapshot, int promiscuous, int timeoutMs, char* error);
    int (*sendpacket)(pcap_t* handle, const u_char* frame, int length);
    void (*close)(pcap_t* handle);
    char* (*geterr)(pcap_t* handle);
};
// Installs other functions (nullptr: the library's own) and returns the ones in use before.
const PcapFunctions* SetPcapFunctions(const PcapFunctions* functions);

class CWinPcapTFTPClient : public CTFTPClient {
public:
    // Results of OpenPcapSocket.
    enum : int {
        PCAP_OK = 1,
        PCAP_NOT_LOADED = 0,
        PCAP_LIST_FAILED = -1,
        PCAP_OPEN_FAILED = -2,
        PCAP_NO_ADAPTER = -7,
        PCAP_EXCEPTION = -10,
    };

    // Result of SetClient: the device shares a local adapter's subnet, but its MAC cannot address
    // a frame (GetUnusableMacReason says why); the socket transport can still reach it.
    enum : int { DEVICE_MAC_UNUSABLE = 3 };

    CWinPcapTFTPClient();
    ~CWinPcapTFTPClient() override;

    // Chooses the destination MAC: the given one (the device's) when the device shares a local
    // adapter's subnet, else the gateway's from the ARP table. 2 on success, 1 when no gateway
    // can be chosen (none, more than one default gateway on the one adapter, or the wait for the
    // gateway's ARP entry was cancelled), DEVICE_MAC_UNUSABLE when the device's MAC is empty,
    // malformed or all zero.
    int SetClient(uint32_t device, const char* mac, const char* ip, uint16_t port) override;
    // A new UDP socket for the answers (bound, its port kept) and, unless one is open already,
    // the capture handle on the adapter that faces the device. 2 on success; otherwise the
    // OpenPcapSocket code (0 or negative), or 1 when the socket cannot be made.
    int Open() override;
    int Close() override;
    bool SendRaw(const void* bytes, size_t n) override;
    bool SendPacket(const CTFTPPacket& packet) override;

    int OpenPcapSocket();
    int ClosePcapSocket();
    // Builds the frame around the datagram and sends it; n on success, a negative code otherwise.
    int SendData(const uint8_t* bytes, size_t n);

    const std::string& GetDestinationMac() const { return m_destinationMac; }
    const std::string& GetLocalMac() const { return m_localMac; }
    const std::string& GetLocalIp() const { return m_localIp; }
    const std::string& GetAdapterName() const { return m_adapterName; }
    uint16_t GetLocalPort() const { return m_localPort; }
    // "empty", "malformed" or "all zero" after SetClient gave DEVICE_MAC_UNUSABLE.
    const std::string& GetUnusableMacReason() const { return m_unusableMac; }

private:
    int ChooseDestinationMac(const char* mac);

    uint16_t m_serverPort = 0;
    uint16_t m_localPort = 0;
    pcap_t* m_pcap = nullptr;
    std::string m_localIp = "0.0.0.0";
    std::string m_localMac = "00:00:00:00:00:00";
    std::string m_destinationMac = "00:00:00:00:00:00";
    std::string m_deviceIp = "0.0.0.0";
    std::string m_adapterName;
    std::string m_unusableMac;
};

// The TFTP client for a device, set up (SetClient) and open: frames when libpcap can be used on
// the adapter facing the device and the device's MAC can address them, else the socket
// transport, and the log says why. nullptr when the device cannot be served (its address is
// invalid, or frames need a gateway that cannot be chosen); the log says why. The cancel check,
// if any, is the client's from the start, so that it also ends the wait for a gateway's MAC.
std::unique_ptr<CTFTPClient> CreateTftpClient(uint32_t device, const std::string& mac, const std::string& ip,
                                              uint16_t port = 69, const TftpCancelCheck& cancel = {});

}  // namespace Ravik2
