/*
 * Builds a menu from single calls or from a binary template and paints every item itself. Each
 * menu installs a style of its own that sends the measuring and drawing of items back to
 * MeasureItem and DrawItem. The items are ordinary Qt actions that carry their command id as data,
 * which the lookups by id and position read. All menus share a set of living menus and a table of
 * images by command id. An image has to be registered before the item is appended, because it is
 * looked up at that moment.
 */
#include "report/zorede/ownerdrawmenu.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSet>
#include <QStyleOptionMenuItem>
#include <algorithm>
#include <vector>

namespace Zorede {

namespace {

// Every COwnerDrawMenu alive, and the images shared by command id. User-interface thread only.
QSet<const QMenu*>& OwnMenus() {
    static QSet<const QMenu*> menus;
    return menus;
}

QHash<int, QIcon>& CommandImages() {
    static QHash<int, QIcon> images;
    return images;
}

// Space between the image and its frame, and between the image column and the text.
constexpr int kImageMargin = 4;
// With 16 pixel images the column is 21 wide and the text starts at 25, four pixels inside the
// highlight, which begins where the column ends.
constexpr int kTextLeft = COwnerDrawMenu::kImageWidth + 9;
constexpr int kImageColumn = COwnerDrawMenu::kImageWidth + 5;

// Hands the measuring and drawing of menu items to the menu that owns the style.
class COwnerDrawMenuStyle : public QProxyStyle {
public:
    explicit COwnerDrawMenuStyle(const COwnerDrawMenu& menu) : m_menu(menu) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // The cast gives null for an option of another type, so only real menu items reach the
        // menu; the other parts of the popup keep the base style's look.
        if (element == CE_MenuItem && item != nullptr) {
            m_menu.DrawItem(painter, *item);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type == CT_MenuItem && item != nullptr) return m_menu.MeasureItem(*item);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

private:
    const COwnerDrawMenu& m_menu;
};

// Splits at the first tab: "Open", a tab and "Ctrl+O" give the label "Open" and the shortcut
// "Ctrl+O". Without a tab the whole text is the label and the shortcut is empty.
void SplitAtTab(const QString& text, QString& label, QString& shortcut) {
    qsizetype tab = text.indexOf(QLatin1Char('\t'));
    label = tab < 0 ? text : text.left(tab);
    shortcut = tab < 0 ? QString() : text.mid(tab + 1);
}

// A 3-D frame: raised (light above and left) or sunken (shadow above and left).
void DrawEdge(QPainter* painter, const QRect& r, const QPalette& palette, bool raised) {
    QColor topLeft = palette.color(raised ? QPalette::Light : QPalette::Dark);
    QColor bottomRight = palette.color(raised ? QPalette::Dark : QPalette::Light);
    painter->setPen(topLeft);
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->setPen(bottomRight);
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
}

void DrawCheckMark(QPainter* painter, const QRect& r, const QColor& colour) {
    QPen pen(colour, 2);
    painter->setPen(pen);
    QPoint c = r.center();
    painter->drawLine(c + QPoint(-4, 0), c + QPoint(-1, 3));
    painter->drawLine(c + QPoint(-1, 3), c + QPoint(4, -3));
}

}  // namespace

COwnerDrawMenu::COwnerDrawMenu(QWidget* parent) : QMenu(parent) {
    OwnMenus().insert(this);
    auto* style = new COwnerDrawMenuStyle(*this);
    // setStyle does not take ownership, so the parent is what deletes the style along with the
    // menu.
    style->setParent(this);
    setStyle(style);
}

COwnerDrawMenu::~COwnerDrawMenu() {
    // Without this a later plain QMenu at the same address would be taken for one of this class.
    OwnMenus().remove(this);
}

bool COwnerDrawMenu::IsOwnMenu(const QMenu* menu) {
    // Compares the address only and does not touch the menu, so a pointer to a deleted menu can be
    // asked about.
    return OwnMenus().contains(menu);
}

void COwnerDrawMenu::SetCommandImage(int id, const QIcon& icon) {
    // Replaces an earlier image of the same id; items already appended keep the icon they have.
    CommandImages().insert(id, icon);
}

QAction* COwnerDrawMenu::AppendMenu(const QString& text, uint16_t flags, int id, COwnerDrawMenu* submenu,
                                    const QString& image) {
    QAction* action = nullptr;
    if (submenu != nullptr) {
        // The flags are passed along because setParent without them would turn the popup window
        // into a plain child widget. The parent set here also marks the submenu as owned, which
        // LoadTemplate tests before deleting it.
        submenu->setParent(this, submenu->windowFlags());
        submenu->setTitle(text);
        action = addMenu(submenu);
    } else if (id == 0) {
        // The text is not used in this case.
        action = addSeparator();
    } else {
        action = addAction(text);
    }
    action->setData(id);
    // Either flag alone disables the item; the two are not told apart afterwards.
    action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    if ((flags & MF_CHECKED) != 0) {
        // Only an item flagged as checked becomes checkable; DrawItem needs both properties to
        // show the mark.
        action->setCheckable(true);
        action->setChecked(true);
    }
    // An image named by the caller wins over the registered one; an id without an image gives a
    // null icon.
    QIcon icon = image.isEmpty() ? CommandImages().value(id) : QIcon(image);
    // An image that cannot be read leaves the item without one.
    if (!icon.isNull() && !icon.pixmap(QSize(kImageWidth, kImageHeight)).isNull()) action->setIcon(icon);
    return action;
}

bool COwnerDrawMenu::LoadMenu(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        // An empty template clears the menu, so no items of an earlier load remain.
        LoadTemplate({});
        return false;
    }
    return LoadTemplate(file.readAll());
}

// Clears the menu, then reads the items in one pass with a stack of open levels in place of
// recursion. Every read checks the remaining length, and a template that ends too early leaves the
// menu empty.
bool COwnerDrawMenu::LoadTemplate(const QByteArray& bytes) {
    for (QAction* action : actions()) {
        // clear() would leave the submenus alive, since their actions belong to them and not to
        // this menu. The loop runs over a copy of the list, so deleting while it runs does not
        // disturb it.
        if (action->menu() != nullptr && action->menu()->parent() == this) delete action->menu();
    }
    clear();
    m_loaded = false;

    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());
    size_t pos = 0;
    // Reads 16 bits with the low byte first: the bytes 10 00 (hex) give 0x0010, MF_POPUP. With
    // fewer than two bytes left it returns false and pos stays.
    auto word = [&](uint16_t& value) {
        if (pos + 2 > size) return false;
        value = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        pos += 2;
        return true;
    };
    // Removes the items added so far. The nested call gets no bytes and returns at the size test
    // below, so it goes only one level deep.
    auto fail = [this] {
        LoadTemplate({});
        return false;
    };

    uint16_t version = 0, headerSize = 0;
    // Empty input must return directly: fail() would call this method with empty input again
    // without end.
    if (size == 0 || !word(version) || !word(headerSize)) return size == 0 ? false : fail();
    // A header size that points past the end is caught by the next read.
    pos += headerSize;

    // The levels still open: a menu and whether its popup item was the last of its own level.
    struct Level {
        COwnerDrawMenu* menu;
        bool lastOfParent;
    };
    std::vector<Level> levels{{this, true}};
    // The root counts as the last of its parent, so closing it empties the stack and ends the
    // loop. Bytes after that are not read.
    while (!levels.empty()) {
        uint16_t flags = 0, id = 0;
        if (!word(flags)) return fail();
        // A popup item has no id word; reading one would take the first character of its text.
        if ((flags & MF_POPUP) == 0 && !word(id)) return fail();
        QString text;
        for (uint16_t ch = 0;;) {
            if (!word(ch)) return fail();
            if (ch == 0) break;
            text += QChar(ch);
        }
        // MF_END tells the item's place in its level and not its state, so it is kept apart and
        // taken out of the flags.
        const bool ends = (flags & MF_END) != 0;
        flags &= ~MF_END;
        if ((flags & MF_POPUP) != 0) {
            auto* submenu = new COwnerDrawMenu;
            // Appended at once, so the new submenu has an owner and is deleted too if the template
            // fails later.
            levels.back().menu->AppendMenu(text, flags, 0, submenu);
            levels.push_back({submenu, ends});
            continue;
        }
        levels.back().menu->AppendMenu(text, flags, id);
        if (!ends) continue;
        // Close this level and every level whose popup item was the last of its parent.
        while (!levels.empty()) {
            // If the popup "File" has MF_END and so does its only item "Exit", "Exit" closes
            // "File" and then the root, and loading is done. If "File" lacks MF_END, only its own
            // level closes and the next item goes to the root.
            bool parentEnds = levels.back().lastOfParent;
            levels.pop_back();
            if (!parentEnds) break;
        }
    }
    m_loaded = true;
    return true;
}

COwnerDrawMenu* COwnerDrawMenu::FindItem(int id, int& position) {
    const QList<QAction*> items = actions();
    for (int i = 0; i < items.size(); ++i) {
        // An item that opens a submenu is searched but never matched itself. Separators are
        // skipped below, so id 0 does not find them.
        if (auto* submenu = GetSubMenu(i)) {
            if (COwnerDrawMenu* found = submenu->FindItem(id, position)) return found;
        } else if (!items[i]->isSeparator() && items[i]->data().toInt() == id) {
            position = i;
            return this;
        }
    }
    // A search in a submenu that fails sets this as well; a later match overwrites it.
    position = -1;
    return nullptr;
}

// The text comes with its "&" and with the tab and shortcut, if it has them.
QString COwnerDrawMenu::GetMenuText(int position) const {
    const QList<QAction*> items = actions();
    return position >= 0 && position < items.size() ? items[position]->text() : QString();
}

QString COwnerDrawMenu::GetMenuTextById(int id) {
    int position = -1;
    COwnerDrawMenu* menu = FindItem(id, position);
    return menu != nullptr ? menu->GetMenuText(position) : QString();
}

COwnerDrawMenu* COwnerDrawMenu::GetSubMenu(int position) const {
    const QList<QAction*> items = actions();
    if (position < 0 || position >= items.size()) return nullptr;
    // Null for an item without a submenu and also for a submenu that is a plain QMenu.
    return qobject_cast<COwnerDrawMenu*>(items[position]->menu());
}

// 0 stands for a position out of range, a separator, or a popup item loaded from a template.
int COwnerDrawMenu::GetCommandId(int position) const {
    const QList<QAction*> items = actions();
    return position >= 0 && position < items.size() ? items[position]->data().toInt() : 0;
}

int COwnerDrawMenu::MenuChar(QChar character) const {
    // For X this looks for "&x", which "E&xit" holds once it is in lower case.
    const QString wanted = QLatin1Char('&') + character.toLower();
    const QList<QAction*> items = actions();
    for (int i = 0; i < items.size(); ++i) {
        QString label = items[i]->menu() != nullptr ? items[i]->menu()->title() : items[i]->text();
        if (label.toLower().contains(wanted)) return i;
    }
    return -1;
}

void COwnerDrawMenu::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Shift is allowed because MenuChar ignores case; with Ctrl or Alt held the key goes to QMenu.
    const bool plain = (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (plain && typed.size() == 1 && typed[0].isPrint()) {
        int position = MenuChar(typed[0]);
        if (position >= 0) {
            // Executes the item as Enter on it would: runs its command or opens its submenu.
            setActiveAction(actions()[position]);
            // Return acts on the active item, so that is set first. The event goes straight to the
            // base class and does not pass through this method again.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QMenu::keyPressEvent(&enter);
            return;
        }
    }
    QMenu::keyPressEvent(event);
}

int COwnerDrawMenu::MenuItemHeight() const {
    return QFontMetrics(font()).height() + 6;
}

// With a font height of 16 a text item is 22 high and a separator 11. A separator asks for no
// width, so it never widens the menu. The label is measured without its "&", and a gap of four
// spaces is kept before the shortcut.
QSize COwnerDrawMenu::MeasureItem(const QStyleOptionMenuItem& option) const {
    if (option.menuItemType == QStyleOptionMenuItem::Separator)
        return {0, std::max(MenuItemHeight() / 2, (kImageHeight + kImageMargin) / 2)};
    QString label, shortcut;
    SplitAtTab(option.text, label, shortcut);
    const QFontMetrics& metrics = option.fontMetrics;
    int textWidth = metrics.size(Qt::TextShowMnemonic, label).width();
    if (!shortcut.isEmpty())
        textWidth += metrics.horizontalAdvance(QLatin1Char(' ')) * 4 + metrics.horizontalAdvance(shortcut);
    return {textWidth + 2 * kImageWidth + 1, std::max(MenuItemHeight(), kImageHeight + kImageMargin)};
}

// Paints in layers: background, highlight, image column, texts, arrow. Each way out restores the
// painter, so pen changes do not reach the next item.
void COwnerDrawMenu::DrawItem(QPainter* painter, const QStyleOptionMenuItem& option) const {
    const QRect r = option.rect;
    const QPalette& palette = option.palette;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool enabled = (option.state & QStyle::State_Enabled) != 0;
    painter->save();
    painter->fillRect(r, palette.color(QPalette::Window));

    if (option.menuItemType == QStyleOptionMenuItem::Separator) {
        const int y = r.center().y();
        painter->setPen(palette.color(QPalette::Dark));
        painter->drawLine(r.left(), y, r.right(), y);
        painter->setPen(palette.color(QPalette::Light));
        painter->drawLine(r.left(), y + 1, r.right(), y + 1);
        painter->restore();
        return;
    }

    if (selected) painter->fillRect(r.adjusted(kImageColumn, 0, 0, 0), palette.color(QPalette::Highlight));

    const QRect column(r.left(), r.top(), kImageColumn, r.height());
    // The column is left out of the highlight, so the image and its frame stand on the menu colour
    // even when the item is selected.
    const QRect frame = column.adjusted(1, 1, -2, -2);
    const bool checked = option.checkType != QStyleOptionMenuItem::NotCheckable && option.checked;
    if (!option.icon.isNull()) {
        QPixmap image =
            option.icon.pixmap(QSize(kImageWidth, kImageHeight), enabled ? QIcon::Normal : QIcon::Disabled);
        // Uses logical size, because on a high-density screen the pixmap has more pixels than it
        // should cover.
        QRect target(QPoint(), image.deviceIndependentSize().toSize());
        target.moveCenter(column.center());
        painter->drawPixmap(target, image);
        // With an image the sunken frame alone shows the checked state; the check mark is drawn
        // only for items without one.
        if (checked)
            DrawEdge(painter, frame, palette, false);
        else if (selected && enabled)
            DrawEdge(painter, frame, palette, true);
    } else if (checked) {
        DrawCheckMark(painter, column, palette.color(QPalette::WindowText));
        DrawEdge(painter, frame, palette, false);
    }

    QString label, shortcut;
    SplitAtTab(option.text, label, shortcut);
    const QRect textRect = r.adjusted(kTextLeft, 0, -kImageWidth, 0);
    const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    auto drawTexts = [&](const QRect& area) {
        painter->drawText(area, flags | Qt::AlignLeft, label);
        if (!shortcut.isEmpty()) painter->drawText(area, flags | Qt::AlignRight, shortcut);
    };
    if (!enabled) {
        // Embossed: the highlight one pixel down and right, then the shadow.
        painter->setPen(palette.color(QPalette::Light));
        // The light copy has to come first, or it would cover parts of the dark text drawn at the
        // end.
        drawTexts(textRect.translated(1, 1));
        painter->setPen(palette.color(QPalette::Dark));
    } else {
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
    }
    drawTexts(textRect);

    if (option.menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow(option);
        // For an item whose right edge is at 199 the arrow gets the 12 pixels from 185 to 196.
        arrow.rect = QRect(r.right() - kImageWidth + 2, r.top(), kImageWidth - 4, r.height());
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &arrow, painter);
    }
    painter->restore();
}

}  // namespace Zorede
