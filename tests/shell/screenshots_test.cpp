// Pictures of the main sheet in its main states and of the single-page container, kept in the
// build's test-output folder for a person to look at.
#include <QLabel>

#include "controls/container.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

class Screenshots : public ShellTest {};

TEST_F(Screenshots, SheetAndContainer) {
    OpenSheet();
    Screenshot(sheet.get(), "shell-logged-out");

    Start().SetStatusText(FormatResourceString(62846, {"7777"}));
    Screenshot(sheet.get(), "shell-status-text");

    LogIn(0, "]`");  // no devices in the store: the Pagers slot, which is empty here
    ASSERT_EQ(sheet->GetActiveIndex(), kPagersPageIndex);
    Screenshot(sheet.get(), "shell-empty-slot");

    QTest::mouseClick(sheet->GetNavigation()->PageButton(kSettingsPageIndex), Qt::LeftButton);
    ASSERT_EQ(sheet->GetActiveIndex(), kSettingsPageIndex);
    Screenshot(sheet.get(), "shell-admin-advanced");

    CTestPage page("chooser", journal);
    page.resize(360, 200);
    auto* text = new QLabel("A page hosted without tabs", &page);
    text->move(20, 20);
    CContainer container("Select Pagers", sheet.get(), 0, &page);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    Screenshot(&container, "shell-container");
    container.hide();
}

}  // namespace
}  // namespace shelltest
