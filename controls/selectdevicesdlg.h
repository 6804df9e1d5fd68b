#pragma once
// The device choice dialog: lists the device records of the types the caller names (each with
// its type icon, name and Neuron id), leaves out the ids the caller excludes, and gives the
// record ids the operator checked (check-box mode) or selected (selection mode, where a double
// click chooses at once). The records show in the reverse order of their reading. It reads the
// store and writes nothing to it; Cancel leaves the chosen ids empty.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/dialogbase.h"

class CCache;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CSelectDevicesDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CSelectDevicesDlg(CCache& store, QWidget* parent = nullptr);

    // Set by the caller before the dialog runs.
    void SetCheckBoxMode(bool on) { m_checkBoxMode = on; }
    void SetDeviceTypes(const std::vector<std::string>& types) { m_deviceTypes = types; }
    void SetExcludedIds(const std::vector<uint32_t>& ids) { m_excludedIds = ids; }
    // Read by the caller after OK.
    const std::vector<uint32_t>& GetChosenIds() const { return m_chosenIds; }

    QTreeWidget* List() const { return m_list; }

    // OK: collects the checked (or selected) ids.
    void accept() override;

public slots:
    void OnListDoubleClick(QTreeWidgetItem* item);

private:
    void OnInitDialog() override;

    CCache& m_store;
    QTreeWidget* m_list = nullptr;
    bool m_checkBoxMode = false;
    std::vector<std::string> m_deviceTypes;
    std::vector<uint32_t> m_chosenIds;
    std::vector<uint32_t> m_excludedIds;
};
