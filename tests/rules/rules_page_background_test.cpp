// The rules page's grids draw the sheet's picture under their rows, so a grid's background lines
// up with the page around it: the pixels of an empty grid area are the window picture at their
// own place in the sheet, with the panel picture blended over the grid.
#include <gtest/gtest.h>

#include "controls/background.h"
#include "controls/listctrlex.h"
#include "sheet_fixture.h"

namespace sheettest {
namespace {

TEST(RulesPageBackground, GridsLineUpWithTheSheetPicture) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SheetSite site(net);
        ASSERT_TRUE(site.Start("Ravik RF RDR"));
        ASSERT_TRUE(site.Open());
        const QImage sheet = site.sheet->grab().toImage();
        shelltest::Screenshot(site.sheet.get(), "rules-page-background");
        CListCtrlEx* grids[] = {site.page->RuleTable(), site.page->ActionTable()};
        for (CListCtrlEx* grid : grids) {
            QWidget* viewport = grid->viewport();
            const QPoint inSheet = viewport->mapTo(site.sheet.get(), QPoint(0, 0));
            // What the grid should show: the window picture from its own place in the sheet.
            const QImage expected =
                ComposePageBackground(viewport->size(), inSheet, viewport->rect()).toImage();
            // The grid's lowest lines, below any row, along its left edge and across.
            int compared = 0, differing = 0;
            for (int y = viewport->height() - 12; y < viewport->height() - 2; ++y)
                for (int x = 2; x < viewport->width() - 2; x += 7) {
                    ++compared;
                    differing += sheet.pixel(inSheet + QPoint(x, y)) != expected.pixel(x, y);
                }
            EXPECT_GT(compared, 100);
            EXPECT_EQ(differing, 0) << grid->objectName().toStdString();
        }
    });
}

}  // namespace
}  // namespace sheettest
