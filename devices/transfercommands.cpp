// The devices page's long commands: Synchronize's painting, Upgrade, Upload LP with the import
// wizard it opens, and Import LP and Export LP. Each command's object keeps its state; the page paints it on
// the command's button and shows the refusals.
#include "controls/iconbutton.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/texts.h"
#include "devices/devicepage.h"
#include "devices/devicestext.h"
#include "devices/iconbuttons.h"
#include "devices/importwizard.h"
#include "devices/transferform.h"

using namespace Devices;

namespace {

// Firmware files end in ".bin" in any case: file names are case-sensitive here.
constexpr char kFirmwareFilter[] = "Bin Files (*.[bB][iI][nN])";

}  // namespace

void CDevicePage::ConnectTransfers() {
    connect(m_sync, &CSynchronize::stateChanged, this, &CDevicePage::PaintSync);
    connect(m_upgrade, &CFirmwareUpgrade::stateChanged, this, [this](CFirmwareUpgrade::State state) {
        PaintButton(m_upgradeButton,
                    state == CFirmwareUpgrade::State::Downloading ? IDS_DOWNLOADING : IDS_UPGRADE_AGAIN);
    });
    connect(m_upload, &CImageUpload::stateChanged, this, [this](CImageUpload::State state) {
        PaintButton(m_uploadButton, state == CImageUpload::State::Uploading ? IDS_UPLOADING : IDS_UPLOAD_LP);
    });
    connect(m_upload, &CImageUpload::wizardDue, this, &CDevicePage::OpenImportWizard);
    connect(m_rulesCopy, &CRulesCopy::stateChanged, this, [this](CRulesCopy::State state) {
        PaintButton(m_importButton, state == CRulesCopy::State::Importing ? IDS_IMPORTING : IDS_IMPORT_LP);
        PaintButton(m_exportButton, state == CRulesCopy::State::Exporting ? IDS_EXPORTING : IDS_EXPORT_LP);
    });
}

void CDevicePage::PaintButton(CIconButton* button, int textId) {
    SetIconButtonText(button, ResText(textId));
}

bool CDevicePage::Synchronizing() const {
    return m_sync->Running();
}

// ---- Upgrade

void CDevicePage::OnUpgrade() {
    const std::vector<uint32_t> selected = SelectedIds();
    if (const Forms::Refusal refusal = CheckUpgrade(m_context.store, Busy(), selected, Synchronizing()))
        return Controls::ShowRefusal(m_context.prompter, refusal);
    std::string path;
    if (!m_context.prompter.ChooseOpenFile(kFirmwareFilter, "bin", path) || path.empty()) return;
    const uint32_t id = selected.front();
    if (const Forms::Refusal refusal = CheckUpgradeTarget(m_context.store, Busy(), id))
        return Controls::ShowRefusal(m_context.prompter, refusal);
    m_operationDevice = id;
    m_upgrade->Start(id, path);
    m_requestId = m_upgrade->RequestId();
}

// ---- Upload LP and the import wizard

void CDevicePage::OnUploadLP() {
    const std::vector<uint32_t> selected = SelectedIds();
    // One image is read at a time, and its wizard opens for the master it was read from: a read
    // is refused until that wizard has opened and closed.
    if (m_upload->Uploading() || m_upload->WizardPending() || m_wizardOpen) {
        std::string name;
        m_context.store.GetRecordName(name, m_upload->UploadDevice());
        return Controls::ShowRefusal(m_context.prompter, {0, FormatResourceString(IDS_UPLOAD_BUSY, {name}),
                                                          -1, Forms::Shown::Warning});
    }
    // A refused command leaves the page's operation device to the command that runs.
    if (const Forms::Refusal refusal = CheckMasterCommand(m_context.store, MasterCommand::UploadLP, selected))
        return Controls::ShowRefusal(m_context.prompter, refusal);
    m_operationDevice = selected.front();
    m_upload->Start(selected.front());
}

void CDevicePage::OpenImportWizard(uint32_t master) {
    if (m_wizardOpen) return;
    m_wizardOpen = true;
    CImportWizard wizard(m_context, master, m_timing.importPause);
    wizard.exec();
    m_wizardOpen = false;
    FillDeviceList();
}

// ---- Import LP and Export LP

void CDevicePage::OnImportLP() {
    RunRulesCopy(false);
}

void CDevicePage::OnExportLP() {
    RunRulesCopy(true);
}

void CDevicePage::RunRulesCopy(bool exporting) {
    const std::vector<uint32_t> selected = SelectedIds();
    const MasterCommand command = exporting ? MasterCommand::ExportLP : MasterCommand::ImportLP;
    if (const Forms::Refusal refusal = CheckMasterCommand(m_context.store, command, selected))
        return Controls::ShowRefusal(m_context.prompter, refusal);
    m_operationDevice = selected.front();
    m_rulesCopy->Run(selected.front(), exporting);
}
