#include "comm/readermanager.h"

#include <chrono>

// Placeholder until the datagram record of the socket layer is available.
struct TX_MSG {
    char text[1024] = {};
    char deviceId[20] = {};
    uint32_t length = 0;
    sockaddr_in destination{};
};

namespace RavikNG {
void CReaderManager::DeviceDeleter::operator()(CNGDevice* device) const {
    (void)device;  // no device objects are created yet
}

namespace {
uint32_t SteadyTicks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

CReaderManager::CReaderManager() : m_ticks(SteadyTicks) {}
CReaderManager::~CReaderManager() = default;

void CReaderManager::SetClock(TickSource ticks) {
    m_ticks = ticks ? std::move(ticks) : TickSource(SteadyTicks);
}
void CReaderManager::SetTiming(const ManagerTiming& timing) {
    m_timing = timing;
}
uint32_t CReaderManager::Now() const {
    return m_ticks();
}

void CReaderManager::Start(INoticeSink* notifyWindow) {
    SetNotifyWindow(notifyWindow);
}
void CReaderManager::SetNotifyWindow(INoticeSink* notifyWindow) {
    std::lock_guard<std::mutex> guard(m_sinkMutex);
    m_sink = notifyWindow;
}
int CReaderManager::LoadSystemSettings() {
    return 1;
}
void CReaderManager::StopThreads() {}
void CReaderManager::Delete() {}
void CReaderManager::CreateDevice(uint32_t, int) {}
void CReaderManager::ReloadDevice(uint32_t) {}
CNGDevice* CReaderManager::GetDevice(uint32_t, int) {
    return nullptr;
}
CNGDevice* CReaderManager::GetDeviceByNeuron(uint64_t, int) {
    return nullptr;
}
void CReaderManager::RemoveDevice(uint32_t) {}
const uint8_t* CReaderManager::GetRFReaderImage(uint32_t) {
    return nullptr;
}
const uint8_t* CReaderManager::GetEspaImage(uint32_t) {
    return nullptr;
}
bool CReaderManager::DeviceExists(uint32_t) {
    return false;
}
uint32_t CReaderManager::GetMasterIdOf(uint32_t) {
    return 0;
}
bool CReaderManager::IsMaster(uint32_t) {
    return false;
}
bool CReaderManager::IsKnownSlave(uint32_t) {
    return false;
}

CReaderManager& GetReaderManager() {
    static CReaderManager manager;
    return manager;
}

}  // namespace RavikNG
