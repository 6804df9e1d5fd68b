// The rules pages on the screen: the grids draw the sheet's picture under their rows, so a
// grid's background lines up with the page around it (the pixels of an empty grid area are the
// window picture at their own place in the sheet, with the panel picture blended over the
// grid); and the time-management page, at a scale factor of 2 on a 1600 x 1000 screen, keeps its
// OK and Cancel on the screen (its page scrolls).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "controls/background.h"
#include "controls/container.h"
#include "controls/listctrlex.h"
#include "rules/timemanagementpage.h"
#include "sheet_fixture.h"
#include "support/scripted_prompter.h"

namespace sheettest {
namespace {

TEST(RulesPageDisplay, GridsLineUpWithTheSheetPicture) {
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

// The child's side: runs only in the program started by TimeManagementFitsTheScreen.
TEST(RulesPageDisplay, DISABLED_TimeManagementOnTheScaledScreen) {
    CCache store;
    if (std::getenv("QT_SCALE_FACTOR") == nullptr) GTEST_SKIP() << "started by TimeManagementFitsTheScreen";
    store.CreateRecord("System");
    store.CreateDefaultTimeZone();
    testsupport::CScriptedPrompter prompter;
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    RavikNG::CReaderManager manager{store};
    CTimeManagementPage page(PageContext{store, manager, prompter});
    CContainer container("Time Management", &owner, 0, &page);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    const QRect room = container.screen()->availableGeometry();
    ASSERT_EQ(room.size(), QSize(800, 500)) << "1600 x 1000 pixels at a scale factor of 2";
    for (QPushButton* button : {container.OkButton(), container.CancelButton()}) {
        const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(room.contains(place)) << button->text().toStdString();
    }
    auto* scroll = container.findChild<QScrollArea*>("pageScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum() + scroll->horizontalScrollBar()->maximum(), 0);
    shelltest::Screenshot(&container, "time-management-scaled");
    container.hide();

    // The main sheet, 600 high, gets the 500 there are: its pages scroll under the panel.
    CCorvelApp app(store, manager, prompter, "");
    CLCPropertySheet sheet(store, manager, prompter, app);
    ASSERT_TRUE(sheet.SetActivePage(kStartPageIndex));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_LE(sheet.height(), room.height());
    auto* pages = sheet.findChild<QScrollArea*>("pageScroll");
    ASSERT_NE(pages, nullptr);
    EXPECT_GE(pages->verticalScrollBar()->maximum(), 600 - room.height());
    shelltest::Screenshot(&sheet, "sheet-scaled");
}

TEST(RulesPageDisplay, TimeManagementFitsTheScreen) {
    QTemporaryDir folder;
    const QString config = folder.filePath("screen.json");
    std::ofstream(config.toStdString())
        << R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96}]})";
    const pid_t pid = fork();
    if (pid == 0) {
        ::setenv("QT_SCALE_FACTOR", "2", 1);
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.toStdString()).c_str(), 1);
        execl("/proc/self/exe", "test_rules", "--gtest_also_run_disabled_tests",
              "--gtest_filter=RulesPageDisplay.DISABLED_TimeManagementOnTheScaledScreen",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the scaled program failed: " << status;
}

}  // namespace
}  // namespace sheettest
