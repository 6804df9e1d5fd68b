#pragma once
// What the grid's files share: its art, its font and its painting delegate.
#include <QFont>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class CCache;
class CListCtrlEx;
class QAbstractItemDelegate;
class QPainter;
class QWidget;

constexpr int kMarkerIcon = 233;      // the editable-cell marker
constexpr int kCheckedIcon = 3019;    // check image: checked
constexpr int kUncheckedIcon = 3020;  // check image: not checked
constexpr int kRowLimitText = 146;    // "Exceeded items maximum limit"

// An icon of the resources at size x size pixels.
QPixmap LoadGridArt(int id, int size);
// The grid's font: face "VivOrav1", 9 points, weight and italics of the desktop's font.
QFont GridFont(const QWidget* widget);
// The delegate that paints every cell through the grid.
QAbstractItemDelegate* CreateGridDelegate(CListCtrlEx* grid);

// Appends one row per record, in order: the record's "Name" in column 0, the row's controls and
// the record id as item data; then fill(row, id) loads the rest of the row. Answers how many
// records found no row: a full grid takes none from the first it refuses on.
int AppendRecordRows(CListCtrlEx& grid, CCache& store, const std::vector<uint32_t>& ids,
                     const std::function<void(int row, uint32_t id)>& fill);
