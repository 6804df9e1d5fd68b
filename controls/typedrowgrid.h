#pragma once
// The editable grid for tables whose rows each keep their values typed (Row): the table makes
// its cell texts from a row's values and reads only the values, never the texts, back. The
// values are appended and deleted with their rows; the record id (item data) and the checked
// and marked flags stay the grid's own, as for every grid.
#include <QString>
#include <vector>

#include "controls/listctrlex.h"

template <class Row>
class CTypedRowGrid : public CListCtrlEx {
public:
    using CListCtrlEx::CListCtrlEx;

    // A new row's values come from NewRow; the row is refused as the grid refuses it.
    int InsertItem(int row, const QString& text) override {
        row = CListCtrlEx::InsertItem(row, text);
        if (row >= 0) m_rows.insert(m_rows.begin() + row, NewRow(text));
        return row;
    }
    // The row's values go with it; those of later rows move up.
    bool DeleteItem(int row) override {
        if (!CListCtrlEx::DeleteItem(row)) return false;
        if (row < static_cast<int>(m_rows.size())) m_rows.erase(m_rows.begin() + row);
        return true;
    }

    // The row's values; empty values for a row that does not exist.
    const Row& RowValues(int row) const {
        static const Row kNoRow{};
        return HasRow(row) ? m_rows[static_cast<size_t>(row)] : kNoRow;
    }
    // Sets the row's values and shows them; nothing for a row that does not exist.
    void SetRowValues(int row, const Row& values) {
        if (!HasRow(row)) return;
        m_rows[static_cast<size_t>(row)] = values;
        ShowRow(row);
    }
    bool HasRow(int row) const { return row >= 0 && row < static_cast<int>(m_rows.size()); }
    // Writes the cell texts of the row's values (names read anew from the store).
    virtual void ShowRow(int row) = 0;

protected:
    // The values of a row appended with the text in column 0.
    virtual Row NewRow(const QString& text) const = 0;
    // The values of an existing row (HasRow first).
    Row& MutableRow(int row) { return m_rows[static_cast<size_t>(row)]; }

private:
    std::vector<Row> m_rows;  // index = row
};
