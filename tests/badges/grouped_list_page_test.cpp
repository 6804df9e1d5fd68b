// The group list of the page both record lists share (badges and pagers): what a drag of
// records into it drops, run on each page.
#include <QRect>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "badges/badgepage.h"
#include "badges/pagerpage.h"
#include "ui_fixture.h"

namespace badgetest {
namespace {

// How each page is made, and its groups and records.
struct BadgesPage {
    using Page = CBadgePage;
    static uint32_t Group(const testsupport::CStoreBuilder& make, const std::string& name,
                          bool isAll = false) {
        return make.Group(name, Ravik2::RecordType::Badge, isAll);
    }
    static uint32_t Record(const testsupport::CStoreBuilder& make, int n) {
        return make.Badge("Badge " + std::to_string(n), "00000000100" + std::to_string(n));
    }
};

struct PagersPage {
    using Page = CPagerPage;
    static uint32_t Group(const testsupport::CStoreBuilder& make, const std::string& name,
                          bool isAll = false) {
        return make.Group(name, Ravik2::RecordType::Pager, isAll);
    }
    static uint32_t Record(const testsupport::CStoreBuilder& make, int n) {
        return make.Pager("Nurse " + std::to_string(n), std::to_string(25 + n));
    }
};

// The page shown over a store of the all-records group, "Staff" and "Visitors", and two
// records in none of the groups.
template <class Kind>
class GroupedListPageTest : public ::testing::Test, protected PageServices {
protected:
    void SetUp() override {
        make.System();
        Kind::Group(make, "All", true);
        Kind::Group(make, "Staff");
        visitors = Kind::Group(make, "Visitors");
        records = {Kind::Record(make, 0), Kind::Record(make, 1)};
        page = std::make_unique<typename Kind::Page>(context);
        page->resize(CPropertyPage::kPageSize);
        ASSERT_TRUE(page->CreatePageWindow());
        ASSERT_TRUE(page->OnSetActive());
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    QRect GroupRect(uint32_t group) const {
        for (size_t row = 0; row < page->Groups().size(); ++row)
            if (page->Groups()[row].group == group)
                return page->GroupList()->visualRect(page->GroupList()->model()->index(int(row), 0));
        ADD_FAILURE() << "no row of group " << group;
        return {};
    }

    uint32_t visitors = 0;
    std::vector<uint32_t> records;
    std::unique_ptr<typename Kind::Page> page;
};

using Pages = ::testing::Types<BadgesPage, PagersPage>;
TYPED_TEST_SUITE(GroupedListPageTest, Pages);

// A drag that enters the group list below its rows and moves onto a group drops there; one
// that ends below the rows adds nothing.
TYPED_TEST(GroupedListPageTest, DragEnteringBelowTheRowsDropsOnTheGroup) {
    auto& page = *this->page;
    const uint32_t visitors = this->visitors;
    const QRect target = this->GroupRect(visitors);
    const QPoint below(20, page.GroupList()->viewport()->height() - 5);
    ASSERT_LT(target.bottom(), below.y());
    EXPECT_TRUE(DragRecordsInto(page, below, target.center(), {this->records[0]}));
    EXPECT_TRUE(this->store.IsInGroup(visitors, this->records[0]));
    EXPECT_FALSE(DragRecordsInto(page, target.center(), below, {this->records[1]}));
    EXPECT_FALSE(this->store.IsInGroup(visitors, this->records[1]));
    EXPECT_EQ(page.DropRow(), -1);
}

}  // namespace
}  // namespace badgetest
