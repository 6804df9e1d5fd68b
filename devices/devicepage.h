#pragma once
// The devices page: every configured device in one list (RF masters followed by their slaves,
// standalone LF devices, devices without a master), kept current by a refresh and by the
// device manager's notices, and the commands that find, add, delete, configure, synchronise
// and drive devices. Synchronize, Upgrade, Upload LP, Import LP and Export LP are objects with
// states of their own (synchronize.h, firmwareupgrade.h, imageupload.h, rulescopy.h); their
// buttons paint those states.
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/pagecontext.h"
#include "controls/pageinterfaces.h"
#include "controls/propertypage.h"
#include "controls/transparentlist.h"
#include "devices/firmwareupgrade.h"
#include "devices/imageupload.h"
#include "devices/rulescopy.h"
#include "devices/scanform.h"
#include "devices/synchronize.h"
#include "image/importui.h"

class CDeviceListModel;
class CIconButton;
class CIPNetworkScan;
class QMenu;

// The waits of the page; the defaults are the product's.
struct DevicePageTiming {
    int refreshMs = 10000;                   // the list is re-read in place
    int afterScanMs = 3000;                  // the first refresh after a network scan
    int syncWaitMs = CSynchronize::kWaitMs;  // a synchronisation without a GetParams reply has failed
    int syncShowMs = CSynchronize::kShowMs;  // the result stays on the Synchronize button
    int resetPauseMs = 3000;                 // between resetting bus units and the other devices
    int scanGapMs = 100;                     // between the two broadcasts of a scan
    int firmwareGuardMs = CFirmwareUpgrade::kGuardMs;      // a firmware transfer without a result has failed
    int wizardDelayMs = CImageUpload::kWizardDelayMs;      // from a read image to the import wizard
    Ravik2::ImportPause importPause = Ravik2::SleepPause;  // the importer's pause after each badge step
};

class CDevicePage : public CPropertyPage,
                    public IDevicesPage,
                    public IDeviceListPage,
                    public ITransparentListParent {
    Q_OBJECT
public:
    explicit CDevicePage(const PageContext& context, QWidget* parent = nullptr);
    ~CDevicePage() override;

    void SetTiming(const DevicePageTiming& timing);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    // A page button taking the focus reports it to assistive technology.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- notices from the sheet
    void OnDeviceReply(const std::string& text) override;
    void ForwardScanResult(const RavikNG::DeviceScanResult& result) override;
    void OnOperationResult(uint32_t deviceId, const RavikNG::StepResult& result) override;
    void OnDeviceListChanged(uint32_t deviceId, uint32_t change) override;
    int OnTListItemChanging(CTransparentListCtrl*, int, int) override { return 0; }

    // ---- the list
    void FillDeviceList();
    void AddDeviceRow(uint32_t id);
    // Every row read again in place (the refresh).
    void RefreshRows();
    std::vector<uint32_t> SelectedIds() const;
    CTransparentListCtrl* List() const { return m_list; }
    CDeviceListModel* Model() const { return m_model; }
    QString SyncLabel() const;
    // The scan dialog while Network Scan or Tamper Identify runs.
    CIPNetworkScan* OpenScanDialog() const { return m_scan; }

    // ---- commands (devicecommands.cpp)
    void OnNetworkScan();
    void OnTamperIdentify();
    void OnDelete();
    void OnDeviceInfo();
    void OnSynchronize();
    void OnAddStandaloneLF();
    void OnBeep();
    void OnOutput(int n);
    void OnReset();
    void OnAddNewDevice(const std::string& type);

    // ---- firmware and image transfers (transfercommands.cpp)
    void OnUpgrade();
    void OnUploadLP();
    void OnImportLP();
    void OnExportLP();
    // Runs the import wizard on the master's image read back, then fills the list anew.
    void OpenImportWizard(uint32_t master);
    bool Busy() const { return m_upgrade->Busy(); }
    CFirmwareUpgrade& Upgrade() const { return *m_upgrade; }
    CSynchronize& Sync() const { return *m_sync; }
    CImageUpload& Upload() const { return *m_upload; }
    // Has the sheet create each chosen device (an unregistered type is reported), then saves.
    void AddScannedDevices(const std::vector<Devices::ScanSelection>& selection, bool tamper);
    // The context menu for a click on a row (or on empty space); the caller owns it.
    QMenu* BuildContextMenu(bool onRow);

private:
    void CreateList();
    void CreateButtons();
    void OnListItemChanged(int row, bool selected);
    void OnContextMenu(const QPoint& position);
    void PaintSync(CSynchronize::State state);
    void RunScan(bool tamper);
    bool DeleteRecord(uint32_t id);
    void ResetDevices(const std::vector<uint32_t>& ids);
    void EditStandaloneLF(uint32_t id);
    void ConnectTransfers();
    void RunRulesCopy(bool exporting);
    void PaintButton(CIconButton* button, int textId);
    bool Synchronizing() const;

    PageContext m_context;
    DevicePageTiming m_timing;
    CTransparentListCtrl* m_list = nullptr;
    CDeviceListModel* m_model = nullptr;
    CIconButton* m_networkScanButton = nullptr;
    CIconButton* m_deleteButton = nullptr;
    CIconButton* m_synchronizeButton = nullptr;
    CIconButton* m_deviceInfoButton = nullptr;
    CIconButton* m_addLFButton = nullptr;
    CIconButton* m_tamperButton = nullptr;
    CIconButton* m_upgradeButton = nullptr;
    CIconButton* m_uploadButton = nullptr;
    CIconButton* m_importButton = nullptr;
    CIconButton* m_exportButton = nullptr;
    QTimer m_refreshTimer;             // redraws the rows' states
    CIPNetworkScan* m_scan = nullptr;  // while Network Scan or Tamper Identify runs
    bool m_addingScanned = false;      // while scanned devices are added: rows wait for one refill
    uint32_t m_operationDevice = 0;
    std::string m_requestId;
    CSynchronize* m_sync;         // the reply wait and the result's showing
    CFirmwareUpgrade* m_upgrade;  // the busy mark and the update's guard
    CImageUpload* m_upload;       // the upload device and the wizard's delay
    bool m_wizardOpen = false;    // the import wizard of an image read is open
    CRulesCopy* m_rulesCopy;
};
