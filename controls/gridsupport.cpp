#include "controls/gridsupport.h"

#include <QApplication>
#include <QWidget>

#include "controls/listctrlex.h"
#include "controls/qtext.h"
#include "controls/resources.h"
#include "controls/vbfont.h"
#include "core/cache.h"
#include "core/records.h"

QPixmap LoadGridArt(int id, int size) {
    const QPixmap art(ResourcePath("icon", static_cast<unsigned>(id)));
    if (art.isNull() || art.width() == size) return art;
    return art.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QFont GridFont(const QWidget* widget) {
    // The desktop's font with the grid's face and size; weight and italics stay the desktop's.
    CVBFont font;
    font.FromFont(QApplication::font());
    font.SetFaceName(QStringLiteral("VivOrav1"));
    font.SetSize(9.0);
    if (!font.Create(widget)) return widget->font();
    return *font.GetHandle();
}

int AppendRecordRows(CListCtrlEx& grid, CCache& store, const std::vector<uint32_t>& ids,
                     const std::function<void(int row, uint32_t id)>& fill) {
    for (size_t i = 0; i < ids.size(); ++i) {
        std::string name;
        store.GetStdString(ids[i], Ravik2::Key::Name, name);
        // A full grid refuses the row (and says so once): the records from here on find none.
        const int row = grid.InsertItem(grid.GetItemCount(), ToQ(name));
        if (row < 0) return static_cast<int>(ids.size() - i);
        grid.CreateRowControls(row);
        grid.SetItemData(row, ids[i]);
        if (fill) fill(row, ids[i]);
    }
    return 0;
}
