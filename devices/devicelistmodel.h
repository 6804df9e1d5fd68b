#pragma once
// The device list's rows: one typed row per device, found by record id through a hash, the
// cell texts computed from the row, the first column with the type's icon. The rows are copies,
// not views of the store, because the page refreshes them in place every 10 s (AddOrUpdate).
#include <QAbstractTableModel>
#include <QIcon>
#include <string>
#include <unordered_map>
#include <vector>

#include "devices/devicelistform.h"

class CDeviceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CDeviceListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Replaces every row.
    void SetRows(std::vector<Devices::DeviceRow> rows);
    // The row of a record id, -1 when none.
    int FindDeviceRow(uint32_t id) const;
    const Devices::DeviceRow& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // Updates a listed row in place, or inserts it: masters at the end, other devices directly
    // below their master's row when it is listed, else at the end. Returns its row.
    int AddOrUpdate(const Devices::DeviceRow& row);
    void RemoveRow(int row);

private:
    void Reindex(size_t from);

    std::vector<Devices::DeviceRow> m_rows;
    std::unordered_map<uint32_t, int> m_rowOf;
    mutable std::unordered_map<std::string, QIcon> m_icons;  // by type
};
