#pragma once
// The modal dialog that finds devices: in scan mode it broadcasts a device scan twice and lists
// each device that answers once; in tamper mode it sends nothing and lists the devices that
// report themselves. Rows are coloured by what the store knows of them; the operator checks
// the devices to add, and OK (or Enter) hands them back as a selection list.
#include <cstdint>
#include <vector>

#include "controls/dialogbase.h"
#include "controls/pagecontext.h"
#include "devices/scanform.h"

class CIconButton;
class QCheckBox;
class QLabel;
class QTableView;
class CScanModel;

class CIPNetworkScan : public CDialogBase {
    Q_OBJECT
public:
    explicit CIPNetworkScan(const PageContext& context, QWidget* parent = nullptr);
    ~CIPNetworkScan() override;

    // Set before the dialog runs.
    void SetTamperMode(int tamper) { m_tamper = tamper != 0; }
    // Lists only devices of the type (the devices page sets none); "Ravik RF RDR" gives the
    // reader-filter layout.
    void SetTypeFilter(const std::string& type) { m_typeFilter = type; }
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

    // The list's top edge, below the counter and the buttons.
    static constexpr int kListTop = 72;

    // OK and Enter: collects the checked rows, or says none is checked and stays open.
    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog() override;
    void MakeButtons();
    void SetButtonText(CIconButton* button, int textId);
    void BuildColumns();
    void OnFilterChanged();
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
    CIconButton* m_newAll = nullptr;     // two states: all devices listed, or new ones only
    CIconButton* m_selectAll = nullptr;  // two states: every row checked, or none
    CIconButton* m_okButton = nullptr;
    CIconButton* m_showSlaves = nullptr;  // reader-filter layout in scan mode; no action
    QCheckBox* m_filterBox = nullptr;     // "Filter by type", not visible
    std::string m_typeFilter;
    std::vector<Devices::ScanSelection> m_selection;
    bool m_tamper = false;
    int m_scanGapMs = 100;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
};
