/*
 * Puts a live badges page over a filled store and lets tests work it with real mouse clicks, then
 * read the lists back through their Qt models. A test calls Open, or fills the store itself and
 * calls ShowPage, before it uses any helper that reaches through the page. The page reads its time
 * from the fixture's clock value, and times are shown in UTC because the zone is switched before
 * each test and put back after it.
 */
#pragma once
// The badges page over the installation of page_store.h, its window made and shown offscreen
// with the scripted prompter, the clock pinned and the last-seen timer stopped (tests tick it).
#include <QHeaderView>
#include <QMenu>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>

#include "badges/badgepage.h"
#include "controls/iconbutton.h"
#include "controls/transparentctrls.h"
#include "page_store.h"
#include "support/qt_print.h"
#include "ui_fixture.h"

namespace badgetest {

class BadgePageTest : public ::testing::Test, protected PageServices {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // Copied, because setenv may invalidate the pointer getenv returned. An unset zone is kept
        // apart from an empty one, so that TearDown can unset it again.
        m_zone = zone ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override {
        // The page goes first, while UTC still holds and the clock value it reads is alive.
        page.reset();
        if (m_zone)
            ::setenv("TZ", m_zone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    void Open(int count = 600) {
        ids.Fill(store, count);
        ShowPage();
    }
    // The page over the store as it is.
    void ShowPage() {
        page = std::make_unique<CBadgePage>(context);
        // The clock reads the member at each call, so a test that changes it moves the page's time
        // without building a new page.
        page->SetClock([this] { return now; });
        page->resize(CPropertyPage::kPageSize);
        ASSERT_TRUE(page->CreatePageWindow());
        page->LastSeenTimer().stop();
        ASSERT_TRUE(page->OnSetActive());
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    QAbstractItemModel* Badges() const { return page->RecordList()->model(); }
    int Rows() const { return Badges()->rowCount(); }
    QString Cell(int row, int column) const { return Badges()->index(row, column).data().toString(); }
    QStringList Column(int column) const {
        QStringList texts;
        for (int row = 0; row < Rows(); ++row) texts << Cell(row, column);
        return texts;
    }
    QStringList GroupNames() const {
        QStringList names;
        auto* model = page->GroupList()->model();
        for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, 0).data().toString();
        return names;
    }
    // Returns -1 for a group that is not listed, which ChooseGroup turns into a failed assertion.
    int GroupRow(uint32_t group) const {
        for (size_t row = 0; row < page->Groups().size(); ++row)
            if (page->Groups()[row].group == group) return static_cast<int>(row);
        return -1;
    }
    // A click on the header section, as the operator makes it.
    static void ClickHeader(CTransparentListCtrl* list, int section) {
        QHeaderView* header = list->horizontalHeader();
        const QPoint point(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }
    void ChooseGroup(uint32_t group) {
        const int row = GroupRow(group);
        ASSERT_GE(row, 0);
        const QRect rect = page->GroupList()->visualRect(page->GroupList()->model()->index(row, 0));
        QTest::mouseClick(page->GroupList()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        // Proves that the click reached the row; a row scrolled out of view would fail here.
        ASSERT_EQ(page->CurrentGroup(), group);
    }
    void SelectRows(std::initializer_list<int> rows) {
        // Select only adds to a selection, so the old one must be cleared first. An empty list
        // leaves no row selected.
        page->RecordList()->clearSelection();
        for (const int row : rows)
            page->RecordList()->selectionModel()->select(
                Badges()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    std::string Text(uint32_t id, const char* key) {
        std::string text;
        store.GetString(id, key, text);
        return text;
    }
    RavikNG::BadgeEvent Report(uint32_t badgeId, uint32_t record = 0) {
        RavikNG::BadgeEvent event;
        event.badgeId = badgeId;
        event.badgeRecord = record;
        event.buttons = 1;
        return event;
    }

    PageStore ids;
    // 07:58:32 in UTC; 4999 seconds earlier is 06:35:13, the text a Last Seen test expects.
    std::time_t now = 1765267112;
    std::unique_ptr<CBadgePage> page;

private:
    std::optional<std::string> m_zone;
};

}  // namespace badgetest
