// The single-page container: its buttons' texts and places, OK refused by the hosted page,
// heard badges passed only to a hosted badges page with a window, and the choosers a context makes.
#include "controls/container.h"

#include <QPushButton>

#include "shell_fixture.h"

namespace shelltest {
namespace {

// A page that is no badges page.
class CPlainPage : public CPropertyPage {};

TEST(Container, ButtonsAndApply) {
    std::vector<std::string> journal;
    CTestPage page("hosted", journal);
    page.resize(300, 180);
    CContainer container("Select Pagers", nullptr, 0, &page);
    EXPECT_TRUE(page.HasWindow());
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    QPushButton* ok = container.OkButton();
    QPushButton* cancel = container.CancelButton();
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(ok->height(), ok->sizeHint().height());
    EXPECT_EQ(cancel->height(), ok->height());
    EXPECT_EQ(ok->y(), cancel->y());
    EXPECT_GE(ok->y(), page.geometry().bottom());
    EXPECT_EQ(container.width() - (cancel->x() + cancel->width()), 10);
    EXPECT_EQ(cancel->x() - (ok->x() + ok->width()), 10);
    EXPECT_EQ(container.palette().color(QPalette::Window), QColor(79, 100, 202));

    page.refuseApply = true;
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(container.isVisible());
    page.refuseLeave = true;
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(container.isVisible());
    EXPECT_EQ(journal, (std::vector<std::string>{"hosted leave", "hosted apply", "hosted leave"}));
    page.refuseApply = page.refuseLeave = false;
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(container.isVisible());
    EXPECT_EQ(container.result(), QDialog::Accepted);
}

TEST(Container, HeardBadgesReachOnlyABadgesPage) {
    std::vector<std::string> journal;
    RavikNG::BadgeEvent event;
    event.badgeId = 77;
    {
        CTestPage page("badges", journal);
        CContainer container("Badges", nullptr, 0, &page);
        container.ForwardHeardBadge(event);
    }
    EXPECT_EQ(journal, std::vector<std::string>{"badges badge 77"});
    CPlainPage plain;
    CContainer other("Time frames", nullptr, 0, &plain);
    other.ForwardHeardBadge(event);
    CContainer empty("Nothing", nullptr, 0, nullptr);
    empty.ForwardHeardBadge(event);
    EXPECT_EQ(journal.size(), 1u);
}

// A table's chooser comes from its context: none without a factory; otherwise the factory is
// asked for the kind, with the context of the table that opens it.
TEST(Container, ChoosersComeFromTheContext) {
    std::vector<std::string> journal;
    CCache store;
    RavikNG::CReaderManager manager{store};
    testsupport::CScriptedPrompter prompter;
    EXPECT_EQ(MakeChooser(ChooserKind::Pagers, PageContext{store, manager, prompter}), nullptr);
    const PageContext context{
        store, manager, prompter,
        [&](ChooserKind kind, const PageContext& given) -> std::unique_ptr<CPropertyPage> {
            journal.push_back(kind == ChooserKind::Badges ? "badges" : "pagers");
            EXPECT_EQ(&given.store, &store);
            return std::make_unique<CTestPage>("chooser", journal);
        }};
    EXPECT_NE(MakeChooser(ChooserKind::Pagers, context), nullptr);
    EXPECT_NE(MakeChooser(ChooserKind::Badges, context), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"pagers", "badges"}));
}

}  // namespace
}  // namespace shelltest
