#pragma once
// The modal dialog that finds devices: in scan mode it broadcasts a device scan twice and lists
// each device that answers once; in tamper mode it sends nothing and lists the devices that
// report themselves. Rows are coloured by what the store knows of them; the operator checks
// the devices to add, and OK (or Enter) hands them back as a selection list.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "controls/pagecontext.h"
#include "devices/scanform.h"

class QLabel;
class QPushButton;
class QTableView;
class CScanModel;

class CIPNetworkScan : public QDialog {
    Q_OBJECT
public:
    explicit CIPNetworkScan(const PageContext& context, QWidget* parent = nullptr);
    ~CIPNetworkScan() override;

    // Set before the dialog runs.
    void SetTamperMode(int tamper) { m_tamper = tamper != 0; }
    // The wait between the two broadcasts of a scan (100 ms).
    void SetScanGap(int milliseconds) { m_scanGapMs = milliseconds; }

    // A scan reply (the devices page passes each one on while the dialog is open). Returns 1.
    int OnDeviceReport(const RavikNG::DeviceScanResult& reply);
    // After OK: the checked devices, masters first.
    const std::vector<Devices::ScanSelection>& GetSelection() const { return m_selection; }

    QTableView* List() const { return m_list; }
    const Devices::CScanForm& Form() const { return m_form; }
    // Checks (or unchecks) a row as a click on its box does; false when it was refused.
    bool CheckRow(int row, bool checked);

    // OK and Enter: collects the checked rows, or says none is checked and stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void StartScan();
    void OnNewAll();
    void OnSelectAll();
    void UpdateCounter();
    void ResetSelectAll();

    PageContext m_context;
    Devices::CScanForm m_form;
    CScanModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_tamperLine = nullptr;
    QPushButton* m_newAll = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_ok = nullptr;
    std::vector<Devices::ScanSelection> m_selection;
    bool m_tamper = false;
    bool m_initialised = false;
    int m_scanGapMs = 100;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
};
