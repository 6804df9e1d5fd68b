// The owner-drawn menu: building from a menu template, look-ups, typed characters, item sizes.
#include <gtest/gtest.h>

#include <QStyleOptionMenuItem>

#include "report/zorede/ownerdrawmenu.h"

using Zorede::COwnerDrawMenu;

namespace {

// Builds a menu template: the header, then the items as (flags, id, text).
class TemplateWriter {
public:
    // The header is two zero words, four bytes, so the first item's flags start at offset 4.
    TemplateWriter() { Word(0), Word(0); }
    TemplateWriter& Item(uint16_t flags, uint16_t id, const char16_t* text) {
        Word(flags);
        // A popup carries no id word: its text follows the flags directly, and the items written
        // next belong to it until one has MF_END.
        if ((flags & COwnerDrawMenu::MF_POPUP) == 0) Word(id);
        // Text goes out as UTF-16 units closed by a zero word, so an empty text is the terminator
        // alone.
        for (const char16_t* p = text; *p != 0; ++p) Word(*p);
        Word(0);
        return *this;
    }
    TemplateWriter& Popup(uint16_t flags, const char16_t* text) {
        return Item(flags | COwnerDrawMenu::MF_POPUP, 0, text);
    }
    QByteArray bytes;

private:
    // Words are stored low byte first whatever the host's byte order: id 111 (0x006F) becomes 6F
    // 00.
    TemplateWriter& Word(uint16_t w) {
        bytes.append(static_cast<char>(w & 0xFF));
        bytes.append(static_cast<char>(w >> 8));
        return *this;
    }
};

// Marks the last item of its own level. Two closes Recent, E&xit closes File, &Help ends the top
// level and &About closes Help.
constexpr uint16_t END = COwnerDrawMenu::MF_END;

// File ( &Open 100, separator, Recent ( One 110, Two 111 ), E&xit 102 ), &Help ( &About 200 )
QByteArray SampleTemplate() {
    TemplateWriter t;
    t.Popup(0, u"&File")
        .Item(0, 100, u"&Open\tCtrl+O")
        .Item(0, 0, u"")
        .Popup(0, u"Recent")
        .Item(COwnerDrawMenu::MF_CHECKED, 110, u"One")
        .Item(END, 111, u"Two")
        .Item(END | COwnerDrawMenu::MF_GRAYED, 102, u"E&xit")
        .Popup(END, u"&Help")
        .Item(END, 200, u"&About");
    return t.bytes;
}

TEST(OwnerDrawMenu, LoadsNestedLevelsFromATemplate) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadTemplate(SampleTemplate()));
    EXPECT_TRUE(menu.IsLoaded());
    ASSERT_EQ(menu.actions().size(), 2);
    COwnerDrawMenu* file = menu.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 4);
    // The item with id 0 and empty text became the separator, and it takes a position: Recent is
    // therefore at 2 and E&xit at 3.
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    EXPECT_FALSE(file->actions()[3]->isEnabled());
    COwnerDrawMenu* recent = file->GetSubMenu(2);
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(COwnerDrawMenu::IsOwnMenu(recent));
    EXPECT_TRUE(recent->actions()[0]->isChecked());
    EXPECT_EQ(menu.GetSubMenu(1)->GetMenuText(0), "&About");

    // FindItem searches nested levels and returns the menu that directly holds the id, with the
    // position counted inside that menu. A miss gives null and resets the position to -1.
    int position = -1;
    EXPECT_EQ(menu.FindItem(111, position), recent);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(menu.FindItem(102, position), file);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(menu.FindItem(999, position), nullptr);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(menu.GetMenuTextById(200), "&About");
}

TEST(OwnerDrawMenu, MalformedTemplatesLeaveAnEmptyMenu) {
    const QByteArray whole = SampleTemplate();
    // The cuts fall before the header, inside it, after the first item's flags (4 + 2 = 6), in the
    // middle of the "i" of "&File" (byte 11), and just before the last text's terminator.
    for (int cut : {0, 3, 6, 11, static_cast<int>(whole.size()) - 2}) {
        COwnerDrawMenu menu;
        // Loading the whole template first gives the failing load items to discard; on a fresh
        // menu the emptiness checks would prove nothing.
        ASSERT_TRUE(menu.LoadTemplate(whole));
        EXPECT_FALSE(menu.LoadTemplate(whole.left(cut))) << cut;
        EXPECT_TRUE(menu.actions().isEmpty()) << cut;
        EXPECT_FALSE(menu.IsLoaded());
    }
    COwnerDrawMenu menu;
    EXPECT_FALSE(menu.LoadMenu(":/no/such/menu"));
}

TEST(OwnerDrawMenu, TypedCharacterFindsTheItemByItsAmpersand) {
    COwnerDrawMenu menu;
    ASSERT_TRUE(menu.LoadTemplate(SampleTemplate()));
    COwnerDrawMenu* file = menu.GetSubMenu(0);
    EXPECT_EQ(file->MenuChar('o'), 0);
    // Case is ignored, and the grayed E&xit is still found.
    EXPECT_EQ(file->MenuChar('X'), 3);
    EXPECT_EQ(file->MenuChar('r'), -1);  // "Recent" has no "&r"
    EXPECT_EQ(menu.MenuChar('h'), 1);
}

TEST(OwnerDrawMenu, ItemsAreMeasuredWithRoomForTheImageColumn) {
    COwnerDrawMenu menu;
    QStyleOptionMenuItem option;
    option.fontMetrics = menu.fontMetrics();
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = "&Open";
    const QSize item = menu.MeasureItem(option);
    // The ampersand takes no width, so the expected text is plain "Open", with an image column's
    // width counted twice and one pixel more.
    EXPECT_EQ(item.width(), menu.fontMetrics().size(Qt::TextShowMnemonic, "Open").width() +
                                2 * COwnerDrawMenu::kImageWidth + 1);
    EXPECT_GE(item.height(), COwnerDrawMenu::kImageHeight + 4);

    option.menuItemType = QStyleOptionMenuItem::Separator;
    const QSize separator = menu.MeasureItem(option);
    EXPECT_EQ(separator.width(), 0);
    EXPECT_LT(separator.height(), item.height());
    // A separator is at least half the minimum item height.
    EXPECT_GE(separator.height(), (COwnerDrawMenu::kImageHeight + 4) / 2);
}

}  // namespace
