// The devices page's commands: scan and tamper identify, delete, device info, synchronise,
// add a standalone LF device, and the context menu's beep, outputs, reset and new devices.
#include <QCursor>
#include <QMenu>
#include <QTimer>
#include <cstring>

#include "comm/message.h"
#include "comm/readermanager.h"
#include "controls/iconbutton.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/nocase.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeusers.h"
#include "core/texts.h"
#include "devices/devicelistform.h"
#include "devices/devicelistmodel.h"
#include "devices/devicepage.h"
#include "devices/deviceparamdlg.h"
#include "devices/devicestext.h"
#include "devices/ipnetworkscan.h"
#include "devices/lfsetupdlg.h"

using namespace Devices;
namespace Type = Ravik2::RecordType;

namespace {

bool IsStandaloneLFType(CCache& store, uint32_t id) {
    std::string type;
    store.GetProgramId(type, id);
    return Ravik2::store::EqualNoCase(type, Type::Lf);
}

template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
    std::strncpy(field, text.c_str(), N - 1);
}

}  // namespace

// ---- Network Scan and Tamper Identify

void CDevicePage::OnNetworkScan() {
    RunScan(false);
}

void CDevicePage::OnTamperIdentify() {
    RunScan(true);
}

void CDevicePage::RunScan(bool tamper) {
    CIPNetworkScan dialog(m_context, this);
    dialog.SetTamperMode(tamper ? 1 : 0);
    dialog.SetScanGap(m_timing.scanGapMs);
    m_scan = &dialog;
    const bool chosen = dialog.exec() == QDialog::Accepted;
    m_scan = nullptr;
    if (chosen) {
        window()->update();
        AddScannedDevices(dialog.GetSelection(), tamper);
    }
    if (!tamper) m_refreshTimer.start(m_timing.afterScanMs);
}

void CDevicePage::AddScannedDevices(const std::vector<ScanSelection>& selection, bool tamper) {
    // The list is filled once after the last device, not row by row.
    m_addingScanned = true;
    for (const ScanSelection& entry : selection) {
        if (!entry.type.empty() && !m_context.store.IsDeviceType(entry.type)) {
            Controls::ShowRefusal(
                m_context.prompter,
                {0,
                 FormatResourceString(tamper ? IDS_UNKNOWN_TYPE_TAMPER : IDS_UNKNOWN_TYPE_SCAN, {entry.type}),
                 -1, Forms::Shown::Plain});
            continue;
        }
        NewDeviceRecord record;
        CopyField(record.deviceNeuron, entry.deviceId);
        if (entry.type == Type::RfReader || entry.type == Type::Espa)
            CopyField(record.ipAddress, entry.address);
        else
            CopyField(record.masterNeuron, entry.address);
        CopyField(record.deviceType, entry.type);
        // The sheet creates the records and objects and lists the device before it returns.
        if (GetSheet()) GetSheet()->OnAddNewDevice(record);
    }
    m_addingScanned = false;
    FillDeviceList();
    m_list->viewport()->update();
    if (GetSheet()) GetSheet()->SaveDatabase();
}

// ---- Delete

bool CDevicePage::DeleteRecord(uint32_t id) {
    std::string type;
    m_context.store.GetProgramId(type, id);
    if (Ravik2::store::EqualNoCase(type, Type::Lf)) {
        m_context.store.RemoveObject(id);
        return true;
    }
    CDWordArray slaves;
    if (Ravik2::store::EqualNoCase(type, Type::RfReader) && m_context.store.GetSlaves(id, slaves) &&
        !slaves.empty() &&
        !Controls::Confirm(m_context.prompter, GetResourceString(IDS_DELETE_MASTER),
                           GetResourceString(IDS_WARNING)))
        return false;
    m_context.manager.RemoveDevice(id);
    return true;
}

void CDevicePage::OnDelete() {
    std::vector<uint32_t> selected = SelectedIds();
    if (selected.empty()) return;
    // Rules and actions that use a device are named in the question, and lose it on Yes.
    const CDWordArray ids(selected.begin(), selected.end());
    const std::vector<Ravik2::RecordUser> users = Ravik2::FindUsers(m_context.store, ids);
    const int question = selected.size() == 1 ? IDS_DELETE_ONE : IDS_DELETE_SEVERAL;
    // A transfer to a device deleted now is cut: the question says so first.
    std::string text;
    for (const uint32_t id : selected) {
        uint32_t kind = 0;
        if (id == 0 || !m_context.manager.DeviceTransfer(id, kind)) continue;
        std::string name;
        m_context.store.GetRecordName(name, id);
        text += FormatResourceString(IDS_DELETE_CUTS_TRANSFER, {name}) + "\n";
    }
    text += users.empty() ? GetResourceString(question) : Ravik2::UsersQuestion(m_context.store, ids, users);
    if (!Controls::Confirm(m_context.prompter, text, GetResourceString(IDS_DELETE_CAPTION),
                           Controls::BoxIcon::None))
        return;
    // Each selected row once, in list order; a row of id 0 is passed over and stays.
    for (const uint32_t id : selected) {
        if (id == 0) continue;
        if (!DeleteRecord(id)) return;  // No to a master's slaves ends the whole command
        Ravik2::RemoveUses(m_context.store, {id}, users);
        m_model->RemoveRow(m_model->FindDeviceRow(id));
    }
    m_list->viewport()->update();
}

// ---- Device Info

// Runs the LF set-up dialog on the form's row of the record (0: a new LF device) and saves what
// OK hands back; the dialog has checked it, the form checks again before it writes.
void CDevicePage::EditStandaloneLF(uint32_t id) {
    CLFSetupForm form(m_context.store);
    const LFSetupRow stored = id != 0 ? form.Load(id) : LFSetupRow{};
    CLFSetupDlg dialog(m_context, this);
    dialog.SetName(stored.name);
    dialog.SetId(stored.id);
    dialog.SetRecordId(id);
    if (dialog.exec() != QDialog::Accepted) return;
    Forms::Refusal refusal;
    uint32_t saved = 0;
    if (!form.Save(id, {dialog.GetName(), dialog.GetId()}, {}, refusal, saved))
        return Controls::ShowRefusal(m_context.prompter, refusal);
    AddDeviceRow(saved);
}

void CDevicePage::OnDeviceInfo() {
    const std::vector<uint32_t> selected = SelectedIds();
    if (selected.empty()) return;
    if (const Forms::Refusal refusal = CheckDeviceInfo(selected))
        return Controls::ShowRefusal(m_context.prompter, refusal);
    const uint32_t id = selected.front();
    if (id == 0) return;
    if (IsStandaloneLFType(m_context.store, id)) return EditStandaloneLF(id);
    // OK has stored every field of the dialog.
    CDeviceParamDlg dialog(m_context, id, this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_context.manager.ReloadDevice(id);
    StartDeviceSync(m_context, id);
    AddDeviceRow(id);
}

// ---- Synchronize

void CDevicePage::OnSynchronize() {
    const std::vector<uint32_t> selected = SelectedIds();
    const Forms::Refusal refusal = CheckSynchronize(m_context.store, Busy(), selected, Synchronizing());
    // A refused press changes nothing: the synchronisation under way keeps its device.
    if (refusal) return Controls::ShowRefusal(m_context.prompter, refusal);
    m_operationDevice = selected.front();
    m_sync->Start(m_operationDevice);
}

// ---- Add Standalone LF

void CDevicePage::OnAddStandaloneLF() {
    EditStandaloneLF(0);
}

// ---- Context menu

QMenu* CDevicePage::BuildContextMenu(bool onRow) {
    const MenuState state = ContextMenuState(m_context.store, SelectedIds(), onRow);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("devicesMenu"));
    QMenu* command = menu->addMenu(QStringLiteral("Command"));
    command->setEnabled(state.command);
    command->addAction(QStringLiteral("Beep"), this, &CDevicePage::OnBeep);
    for (int n = 1; n <= 7; ++n)
        command->addAction(QStringLiteral("Output%1").arg(n), this, [this, n] { OnOutput(n); })
            ->setEnabled(state.outputs[n - 1]);
    menu->addAction(QStringLiteral("Reset"), this, &CDevicePage::OnReset)->setEnabled(state.reset);
    QMenu* add = menu->addMenu(QStringLiteral("Add New Device"));
    add->setEnabled(state.addNewDevice);
    for (const NewDeviceItem& item : NewDeviceItems()) {
        const int textId = state.typeTexts ? Ravik2::DeviceTypeTextId(item.type) : 0;
        const QString text = textId != 0 ? ResText(textId) : QString::fromLatin1(item.label);
        const std::string type = item.type;
        add->addAction(text, this, [this, type] { OnAddNewDevice(type); });
    }
    return menu;
}

void CDevicePage::OnContextMenu(const QPoint& position) {
    const bool onRow = m_list->indexAt(position).isValid();
    QMenu* menu = BuildContextMenu(onRow);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

void CDevicePage::OnBeep() {
    for (const uint32_t id : SelectedIds()) {
        if (id == 0) continue;
        m_requestId = RavikNG::NewRequestId();
        m_context.manager.PulseDeviceOutput(id);
    }
}

// An output button (1 to 4) turns the device's output on for five seconds; outputs are
// numbered from 0 on the wire.
constexpr int kOutputButtonState = 1;
constexpr int kOutputButtonMs = 5000;

void CDevicePage::OnOutput(int n) {
    for (const uint32_t id : SelectedIds()) {
        if (id == 0) continue;
        m_requestId = RavikNG::NewRequestId();
        m_context.manager.ActivateOutput(id, n - 1, kOutputButtonState, kOutputButtonMs, 0);
    }
}

void CDevicePage::ResetDevices(const std::vector<uint32_t>& ids) {
    for (const uint32_t id : ids) {
        m_requestId = RavikNG::NewRequestId();
        m_context.manager.ResetDevice(id, false, m_requestId);
    }
}

void CDevicePage::OnReset() {
    std::vector<uint32_t> busUnits, others;
    ResetGroups(m_context.store, SelectedIds(), busUnits, others);
    ResetDevices(busUnits);
    if (busUnits.empty()) return ResetDevices(others);
    // The other devices follow after the pause; the page takes no input meanwhile.
    setEnabled(false);
    QTimer::singleShot(m_timing.resetPauseMs, this, [this, others] {
        ResetDevices(others);
        setEnabled(true);
    });
}

void CDevicePage::OnAddNewDevice(const std::string& type) {
    NewDeviceRecord record;
    CopyField(record.deviceType, type);
    if (GetSheet()) GetSheet()->OnAddNewDevice(record);
}
