// The device manager's life: start-up, the threads, stop, and the device objects.
#include "comm/readermanager.h"

#include <unistd.h>

#include <chrono>

#include "comm/commtext.h"
#include "comm/espadevice.h"
#include "comm/iounit.h"
#include "comm/lfdevice.h"
#include "comm/managerutil.h"
#include "comm/message.h"
#include "comm/ngdevice.h"
#include "comm/readers.h"
#include "comm/rfmaster.h"
#include "comm/udpsocket.h"
#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"

namespace RavikNG {

using namespace Ravik2::RecordType;
namespace Key = Ravik2::Key;

namespace {

// The steady clock keeps time-outs unaffected by changes to the wall clock. The cast keeps the low
// 32 bits, so the tick wraps after about 49.7 days; compare ticks by unsigned difference, which
// stays right across the wrap: 5 - 0xFFFFFFFB is 10 ms.
uint32_t SteadyTicks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The default passwords the "System" record is created with.
constexpr char kDefaultUserPassword[] = "wren";
constexpr char kDefaultAdminPassword[] = "]`";

}  // namespace

// ---- construction

CReaderManager::CReaderManager(CCache& store, PlatformServices services)
    : m_store(store), m_services(std::move(services)), m_ticks(SteadyTicks) {
    ResetRequestCounter();
}

CReaderManager::~CReaderManager() {
    // Threads still running here would outlive their object: stop them.
    StopWorker(m_rxThread);
    // Same order as StopThreads: the transmit thread goes last because the receive and transfer
    // threads can queue requests until they end.
    m_transfers.StopThread([this] { m_newMessage.Notify(); });
    StopWorker(m_txThread);
}

// An empty source brings back the steady clock, so Now() has a function to call. The member has no
// lock, and the worker threads read the time through it: set it before they start.
void CReaderManager::SetClock(TickSource ticks) {
    m_ticks = ticks ? std::move(ticks) : TickSource(SteadyTicks);
}
void CReaderManager::SetTiming(const ManagerTiming& timing) {
    m_timing = timing;
}
uint32_t CReaderManager::Now() const {
    return m_ticks();
}

// ---- start

int CReaderManager::LoadSystemSettings() {
    // The value goes back to 0 before each read, so a key that GetInt leaves untouched ends as 0
    // and not as the previous key's number.
    int value = 0;
    m_store.GetInt(Ravik2::kSystemRecordId, Key::UseDhcp, value);
    m_useDhcp = value;
    value = 0;
    m_store.GetInt(Ravik2::kSystemRecordId, Key::RXPort, value);
    m_rxPort = value;
    value = 0;
    m_store.GetInt(Ravik2::kSystemRecordId, Key::RXBPort, value);
    m_rxbPort = value;
    value = 0;
    m_store.GetInt(Ravik2::kSystemRecordId, Key::AutoEnroll, value);
    m_autoEnroll = value;
    return 1;
}

void CReaderManager::CreateSystemRecord() {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CReaderManager::CreateSystemRecord")) return;
    const uint32_t id = m_store.CreateRecord(System);
    Ravik2::Trace("Create System object with id %d", static_cast<int>(id));
    // The fields go to the fixed kSystemRecordId while the id CreateRecord returned is only
    // traced, so the two must agree.
    m_store.SetInt(Ravik2::kSystemRecordId, Key::UseDhcp, 1);
    m_store.SetInt(Ravik2::kSystemRecordId, Key::RXPort, kDefaultRxPort);
    m_store.SetInt(Ravik2::kSystemRecordId, Key::RXBPort, kDefaultRxbPort);
    m_store.SetInt(Ravik2::kSystemRecordId, Key::AutoEnroll, 0);
    // A password whose encryption failed is not stored: an empty stored password would let
    // anyone log in.
    const std::string admin = EncryptPassword(kDefaultAdminPassword);
    const std::string user = EncryptPassword(kDefaultUserPassword);
    if (!admin.empty()) m_store.SetString(Ravik2::kSystemRecordId, Key::AdminPassword, admin);
    if (!user.empty()) m_store.SetString(Ravik2::kSystemRecordId, Key::UserPassword, user);
    if (admin.empty() || user.empty())
        Ravik2::Trace("CReaderManager::Start -- fail to encrypt default password");
    if (!m_store.Save()) Ravik2::Trace("CReaderManager::Start -- fail to save the store");
}

// The callers come here only after a look-up of the group gave 0. traceFormat is used as a format
// string and must take exactly one int, the new group's id.
void CReaderManager::CreateAllGroup(const char* membersType, int nameText, const char* traceFormat) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CReaderManager::CreateAllGroup")) return;
    const uint32_t id = m_store.CreateRecord(Group);
    Ravik2::Trace(traceFormat, static_cast<int>(id));
    m_store.SetString(id, Key::MembersPID, membersType);
    m_store.SetString(id, Key::Name, ManagerText(nameText));
    m_store.SetInt(id, Key::IsAll, 1);
}

void CReaderManager::Start(INoticeSink* notifyWindow) {
    StartCommunication(notifyWindow);
    SynchronizeDevices();
}

// The order counts: the sink is attached first so that no notice of the start is lost, and the
// System record is made or read before the threads run because the receive ports are among its
// settings.
void CReaderManager::StartCommunication(INoticeSink* notifyWindow) {
    SetNotifyWindow(notifyWindow);

    if (!m_store.Exists(Ravik2::kSystemRecordId))
        CreateSystemRecord();
    else
        LoadSystemSettings();

    for (const char* type : Ravik2::kDeviceTypeNames) m_store.AddTypeName(type);
    if (m_store.GetAllBadgesGroup() == 0)
        CreateAllGroup(Badge, IDS_ALL_BADGES, "Create all badges group with id %d");
    if (m_store.GetAllPagersGroup() == 0)
        CreateAllGroup(Pager, IDS_ALL_PAGERS, "Create all padgers group with id %d");

    Ravik2::Trace("Start communication threads");
    m_transfers.StartThread();
    m_txThread.Start("TxThread", [this] { TXThread(); });
    m_rxThread.Start("RxThread", [this] { RXThread(); });
    // Let the receive thread open its ports before the first requests go out.
    {
        // The wait ends when the ports are open, the receive thread has ended, the time is over or
        // the start is cancelled; the start goes on in all four cases. By default the thread
        // pauses 1000 ms before opening its ports and the limit is 2000 ms, which leaves about a
        // second for the opening itself.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timing.rxStartWaitMs);
        while (!m_rxReady.load() && !m_rxThread.ended.load() && std::chrono::steady_clock::now() < end &&
               !m_sync.Cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Every device object exists before the first request goes out, so a command for a device
    // whose synchronisation has not run yet is queued for it like any other.
    LoadMasters(RfReader, "Load master devices (%d masters)");
    LoadMasters(Espa, "Load ESPA devices (%d masters)");
    CDWordArray slaves;
    m_store.GetIdsOfType(NGSlaveDevice, slaves);
    Ravik2::Trace("Load slave devices (%d IRs)", static_cast<int>(slaves.size()));
    for (uint32_t id : slaves)
        if (m_sync.IsStartSlave(id)) CreateDevice(id, 0);

    int useDhcp = 0;
    m_store.GetInt(Ravik2::kSystemRecordId, Key::UseDhcp, useDhcp);
    // The branch that creates the System record does not run LoadSystemSettings, so there this
    // read is what brings m_useDhcp in line with the store.
    m_useDhcp = useDhcp;

    // One hold of the lock for the whole step: taken once per badge, it made a large site's
    // start wait on every other holder once per badge.
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    // Without the lock the badges keep the LastSeen they had; the threads and device objects are
    // already up by now.
    if (!lock.IsLocked()) return;
    CDWordArray badges;
    m_store.GetIdsOfType(Badge, badges);
    Ravik2::Trace("Load Badges  (%d badges)", static_cast<int>(badges.size()));
    for (uint32_t id : badges) m_store.SetInt(id, Key::LastSeen, 0);
}

void CReaderManager::SynchronizeDevices() {
    m_sync.SynchronizeDevices();
}

// The flag also cuts short the wait for the receive ports in StartCommunication. It stays set
// until StopThreads clears it, so a new start before that would be cut as well.
void CReaderManager::CancelStart() {
    m_sync.Cancel();
}

void CReaderManager::LoadMasters(const char* type, const char* traceFormat) {
    CDWordArray ids;
    m_store.GetIdsOfType(type, ids);
    Ravik2::Trace(traceFormat, static_cast<int>(ids.size()));
    for (uint32_t id : ids) {
        if (id == 0) continue;
        CreateDevice(id, 0);
        std::string apbFile;
        m_store.GetStdString(id, Key::ApbFile, apbFile);
        // Both this field and ChangeFirmware are read first and written only when set, so a record
        // that is already clear is not touched. This happens before SynchronizeDevices sends the
        // first requests.
        if (!apbFile.empty()) m_store.SetString(id, Key::ApbFile, "");
        uint32_t changeFirmware = 0;
        m_store.GetULong(id, Key::ChangeFirmware, changeFirmware);
        if (changeFirmware != 0) m_store.SetInt(id, Key::ChangeFirmware, 0);
    }
}

// ---- threads

void CReaderManager::StopWorker(CWorker& worker) {
    // The wait for the thread is bounded by joinTimeoutMs. At the default 2000 ms, three threads
    // that do not end would hold StopThreads for about 6 seconds before it reaches Delete.
    worker.Stop(m_timing.joinTimeoutMs, [this] { m_newMessage.Notify(); });
}

void CReaderManager::StopThreads() {
    Ravik2::Trace("Stopping threads");
    Ravik2::Trace("Stopping RX thread");
    StopWorker(m_rxThread);
    // Cleared for the next start, whose wait would otherwise see the old thread's flag and go on
    // before the new ports are open.
    m_rxReady = false;
    Ravik2::Trace("Stopping DownloadFirmware thread");
    m_transfers.StopThread([this] { m_newMessage.Notify(); });
    Ravik2::Trace("Stopping TX thread");
    StopWorker(m_txThread);
    // The device objects go only after the threads were told to stop, since the threads work with
    // them. The cancel flag is lifted last, so a start still under way on another thread stays
    // cancelled throughout.
    Delete();
    m_sync.ResetCancel();
}

// ---- device objects

void CReaderManager::Delete() {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    // Both maps are emptied under one hold of the lock, so no other holder finds the devices gone
    // with their requests still waiting. When the lock is not had, neither map is touched.
    if (m_devices.Clear()) ClearPendingRequests();
}

CNGDevice* CReaderManager::FindDevice(uint32_t id) {
    return m_devices.Find(id);
}

// The DHCP setting is taken as it stands at this call, so LoadSystemSettings has to run first for
// the stored value to count.
void CReaderManager::CreateDevice(uint32_t id, int loadAll) {
    m_devices.Create(id, loadAll != 0, m_useDhcp);
}

// The held object reads its record again in place, so a pointer got earlier from GetDevice still
// refers to the same object.
void CReaderManager::ReloadDevice(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    if (CNGDevice* device = FindDevice(id)) device->LoadFromDatabase();
}

// Takes no lock of its own, and Clone() reads the held object, which RemoveDevice can erase from
// another thread. The caller's hold therefore matters while the copy is being made too.
CNGDevice* CReaderManager::GetDevice(uint32_t id, int clone) {
    CNGDevice* device = FindDevice(id);
    if (!device) return nullptr;
    return clone ? device->Clone().release() : device;
}

CNGDevice* CReaderManager::GetDeviceByNeuron(uint64_t neuron, int clone) {
    const uint32_t id = m_store.FindByNeuron(neuron);
    return id ? GetDevice(id, clone) : nullptr;
}

// Works from the device outward and erases last: the unregister request is built from the object
// and queued while object and record exist, then transfers are cut, the links between master and
// slaves undone, and record and object removed. All of this is one hold of the lock, so other
// holders see the device whole or gone. If the lock is not had, or neither record nor object
// exists, nothing changes and no notice is sent.
void CReaderManager::RemoveDevice(uint32_t id) {
    {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (!lock.IsLocked()) return;
        if (!m_store.Exists(id) && !FindDevice(id)) return;
        bool isMaster = false;
        uint32_t master = 0;
        if (CNGDevice* device = FindDevice(id)) {
            CKeyValueMessage message;
            device->UnregisterRequest(message);
            SendRequest(id, message, true);
            master = device->GetMasterId();
            // A master carries its own id as master id. With master 5 and slave 8, removing 5 sets
            // the MasterId of 8 to 0, while removing 8 takes it off the list of 5.
            isMaster = master == id;
            // A transfer to the device, or through it to a slave, is cut as the question said.
            m_transfers.CutFor(id);
        } else {
            // A device without an object (a type the manager does not drive) still loses its
            // record and its links, or it would come back at the next start.
            isMaster = m_store.IsProgramId(id, RfReader) || m_store.IsProgramId(id, Espa);
            if (!isMaster) m_store.GetULong(id, Key::MasterId, master);
        }
        if (isMaster) {
            CDWordArray slaves;
            m_store.GetSlaves(id, slaves);
            for (uint32_t slave : slaves)
                if (slave != id) m_store.SetInt(slave, Key::MasterId, 0);
        } else if (master != 0) {
            m_store.RemoveSlave(master, id);
        }
        m_store.RemoveObject(id);
        m_devices.Erase(id);
    }
    // Sent after the block has released its hold, so a sink that waits for another thread needing
    // the lock does not block on this one.
    NotifyDeviceListChanged(id, kDeviceRemoved);
}

// The cast gives null both for a missing device and for another class, and a reader served by
// another master is refused too. The lock taken here ends with the return while the block lives
// only as long as the device object: a caller holds the process-wide lock around the call and the
// reading, which works because the lock is re-entrant.
const uint8_t* CReaderManager::GetRFReaderImage(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return nullptr;
    auto* reader = dynamic_cast<CRFReader*>(FindDevice(id));
    if (!reader || reader->GetMasterId() != id) return nullptr;
    return reader->GetImage();
}

// The same contract as GetRFReaderImage, for a CEspaDevice that is its own master.
const uint8_t* CReaderManager::GetEspaImage(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return nullptr;
    auto* espa = dynamic_cast<CEspaDevice*>(FindDevice(id));
    if (!espa || espa->GetMasterId() != id) return nullptr;
    return espa->GetImage();
}

// ---- request wrappers

void CReaderManager::GetParameters(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNGDevice* device = FindDevice(id);
    CKeyValueMessage message;
    if (device && device->GetParametersRequest(message)) SendRequest(id, message, false);
}

void CReaderManager::SetParameters(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNGDevice* device = FindDevice(id);
    CKeyValueMessage message;
    if (device && device->SetParametersRequest(message)) SendRequest(id, message, false);
}

// Unlike the other request wrappers, this one sends whenever the device has an object, without
// asking the builder for a verdict, and lets the caller choose broadcasting.
void CReaderManager::ResetDevice(uint32_t id, bool broadcast, const std::string& parameter) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNGDevice* device = FindDevice(id);
    if (!device) return;
    CKeyValueMessage message;
    device->ResetRequest(parameter, message);
    SendRequest(id, message, broadcast);
}

void CReaderManager::PulseDeviceOutput(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNGDevice* device = FindDevice(id);
    CKeyValueMessage message;
    if (device && device->PulseOutputRequest("", message)) SendRequest(id, message, false);
}

void CReaderManager::TestDevice(uint32_t id, int repeat, int clearStatistics) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    CNGDevice* device = FindDevice(id);
    CKeyValueMessage message;
    if (device && device->TestRequest("", message, repeat, clearStatistics)) SendRequest(id, message, false);
}

// A result of 0 can also mean that the lock was not had, the device has no object or it is not a
// CNGReader; the caller cannot tell these from a setting of 0.
uint32_t CReaderManager::GetReaderSetting(uint32_t id) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return 0;
    auto* reader = dynamic_cast<CNGReader*>(FindDevice(id));
    return reader ? reader->GetReaderSetting() : 0;
}

}  // namespace RavikNG
