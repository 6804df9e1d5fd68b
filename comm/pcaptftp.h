#pragma once
// The TFTP client that sends its datagrams as hand-built Ethernet frames through libpcap,
// addressed to the device's own MAC on the local link or to the gateway's beyond it; answers
// arrive on an ordinary UDP socket whose port the frames carry as their source port.
//
// CreateTftpClient picks the transport for a device: frames when libpcap can be used on an Ethernet
// link and a MAC can be chosen, else the socket transport, with a log line that says why.
#include <pcap/pcap.h>

#include <cstdint>
#include <memory>
#include <string>

#include "comm/platform.h"
#include "comm/tftp.h"

namespace Ravik2 {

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
        PCAP_NOT_ETHERNET = -13,  // the capture device is no Ethernet link (a tunnel, PPP...)
    };

    // Results of SetClient: the device shares a local adapter's subnet, but its MAC cannot address
    // a frame (GetUnusableMacReason says why); or the capture device facing the device cannot be
    // used. The socket transport can still reach it; GetFramesRefusal says why frames cannot.
    enum : int { DEVICE_MAC_UNUSABLE = 3, CAPTURE_UNUSABLE = 4 };

    // The libpcap functions outlive the client.
    explicit CWinPcapTFTPClient(const PcapFunctions& pcap);
    ~CWinPcapTFTPClient() override;

    // Opens the capture device facing the device (CAPTURE_UNUSABLE when it cannot be used: no
    // gateway is looked for then), then chooses the destination MAC: the given one (the device's)
    // when the device shares a local adapter's subnet, else the gateway's from the ARP table.
    // 2 on success; 1 when the address is invalid or no gateway MAC can be chosen (none, more
    // than one default gateway on the one adapter, a route without a gateway, no ARP entry, or
    // the wait for it was cancelled); DEVICE_MAC_UNUSABLE when the device's MAC is empty,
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
    // Why frames cannot serve the device after SetClient refused it; empty when they can, or
    // when the address itself is invalid.
    const std::string& GetFramesRefusal() const { return m_framesRefusal; }

private:
    int ChooseDestinationMac(const char* mac);

    const PcapFunctions& m_functions;
    uint16_t m_serverPort = 0;
    uint16_t m_localPort = 0;
    pcap_t* m_pcap = nullptr;
    std::string m_localIp = "0.0.0.0";
    std::string m_localMac = "00:00:00:00:00:00";
    std::string m_destinationMac = "00:00:00:00:00:00";
    std::string m_deviceIp = "0.0.0.0";
    std::string m_adapterName;
    std::string m_unusableMac;
    std::string m_framesRefusal;
};

// The TFTP client for a device, set up (SetClient) and open: frames when libpcap can be used on
// the Ethernet adapter facing the device and a MAC can address them (the device's, or its
// gateway's), else the socket transport, and the log says why. nullptr when the device cannot be
// served at all (its address is invalid, or no socket) or the cancel check ended the wait for a
// gateway's MAC; the log says why. The cancel check and the trace store, if any, are the client's
// from the start. Frames go through the libpcap functions given.
std::unique_ptr<CTFTPClient> CreateTftpClient(const PcapFunctions& pcap, uint32_t device,
                                              const std::string& mac, const std::string& ip,
                                              uint16_t port = 69, const TftpCancelCheck& cancel = {},
                                              CCache* traceStore = nullptr);

}  // namespace Ravik2
