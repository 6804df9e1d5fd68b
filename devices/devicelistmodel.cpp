/*
 * Keeps a copy of each listed device as a row and serves its cells to the view. m_rowOf maps a
 * record id to its row number and has to agree with m_rows, so each insertion, removal or full
 * replacement ends by reindexing the rows that moved. Changes are made between Qt's begin and end
 * calls, which lets attached views keep their selection and scroll position in step.
 */
#include "devices/devicelistmodel.h"

#include "controls/dialogart.h"
#include "controls/qtext.h"
#include "core/records.h"
#include "devices/devicestext.h"

using namespace Devices;

QVariant CDeviceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const DeviceRow& row = Row(index.row());
    if (role == Qt::DecorationRole && index.column() == 0) {
        auto icon = m_icons.find(row.type);
        // An icon is made on the first request for its type and kept, so repainting does not build
        // it again.
        if (icon == m_icons.end()) icon = m_icons.emplace(row.type, DeviceTypeIcon(row.type)).first;
        return icon->second;
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case 0:
            return ToQ(row.name);
        case 1:
            return ToQ(row.deviceId);
        case 2:
            return ToQ(row.typeText);
        default:
            return ToQ(row.masterIp);
    }
}

QVariant CDeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3) return {};
    // Relies on the four column texts having consecutive ids that start at IDS_COLUMN_NAME.
    return ResText(IDS_COLUMN_NAME + section);
}

void CDeviceListModel::SetRows(std::vector<DeviceRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    m_rowOf.clear();
    Reindex(0);
    endResetModel();
}

void CDeviceListModel::Reindex(size_t from) {
    // Rows before the starting index have not moved, so their entries stay valid.
    for (size_t i = from; i < m_rows.size(); ++i) m_rowOf[m_rows[i].id] = static_cast<int>(i);
}

int CDeviceListModel::FindDeviceRow(uint32_t id) const {
    const auto it = m_rowOf.find(id);
    return it == m_rowOf.end() ? -1 : it->second;
}

int CDeviceListModel::AddOrUpdate(const DeviceRow& row) {
    int at = FindDeviceRow(row.id);
    if (at >= 0) {
        // The row keeps its place; its texts are read again.
        m_rows[static_cast<size_t>(at)] = row;
        emit dataChanged(index(at, 0), index(at, 3));
        return at;
    }
    // The default place is the end. A slave whose master is in row 2 goes to row 3 and pushes the
    // earlier slaves down, which matches the order of a full fill.
    at = static_cast<int>(m_rows.size());
    const bool master = row.type == Ravik2::RecordType::RfReader || row.type == Ravik2::RecordType::Espa;
    if (!master && row.masterId != 0) {
        const int masterRow = FindDeviceRow(row.masterId);
        if (masterRow >= 0) at = masterRow + 1;
    }
    beginInsertRows({}, at, at);
    m_rows.insert(m_rows.begin() + at, row);
    Reindex(static_cast<size_t>(at));
    endInsertRows();
    return at;
}

void CDeviceListModel::RemoveRow(int row) {
    // Takes the -1 of FindDeviceRow as well, so removing a device that is not listed does nothing.
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    // The id is read before the row is erased, because afterwards this index holds the next
    // device.
    m_rowOf.erase(m_rows[static_cast<size_t>(row)].id);
    m_rows.erase(m_rows.begin() + row);
    Reindex(static_cast<size_t>(row));
    endRemoveRows();
}
