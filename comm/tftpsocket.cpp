/*
 * Carries the client's TFTP packets over an ordinary UDP socket; both sends pass the base client's
 * readiness check and go to the server address it holds at that moment.
 */
#include "comm/tftpsocket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace Ravik2 {

CWinSocketTFTPClient::~CWinSocketTFTPClient() {
    Close();
}

int CWinSocketTFTPClient::Close() {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    SetIdle();
    return TFTP_OPEN_OK;
}

int CWinSocketTFTPClient::Open() {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        SetError("Could not create socket.");
        return TFTP_OPEN_FAILED;
    }
    return TFTP_OPEN_OK;
}

bool CWinSocketTFTPClient::SendRaw(const void* bytes, size_t n) {
    if (!ReadyToSend(nullptr) || bytes == nullptr || n == 0) return false;
    return SendTo(bytes, n, m_serverAddr);
}

bool CWinSocketTFTPClient::SendPacket(const CTFTPPacket& packet) {
    if (!ReadyToSend(&packet)) return false;
    // An empty packet counts as sent without touching the network, whereas SendRaw reports false
    // for zero bytes.
    if (packet.GetLength() == 0) return true;
    return SendTo(packet.GetBytes(), static_cast<size_t>(packet.GetLength()), m_serverAddr);
}

}  // namespace Ravik2
