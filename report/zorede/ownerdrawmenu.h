#pragma once
// A menu whose items are all drawn by the menu itself: an image column on the left (the item's
// image, or a check mark), the label, and the shortcut text right-aligned after a tab. It is the
// drop-down menu of the icon button. The look is the classic one: the menu colour as background,
// the selected item filled with the highlight colour right of the image column, disabled texts
// embossed.
//
// A menu can be filled item by item or from a menu template (the binary layout of a standard
// menu resource: a header, then per item a 16-bit flags word, a 16-bit command id unless the item
// opens a submenu, and a zero-terminated UTF-16 text).
#include <QByteArray>
#include <QIcon>
#include <QMenu>
#include <QString>

class QStyleOptionMenuItem;

namespace Zorede {

class COwnerDrawMenu : public QMenu {
    Q_OBJECT
public:
    // Flags of a template item.
    enum : uint16_t {
        MF_GRAYED = 0x0001,
        MF_DISABLED = 0x0002,
        MF_CHECKED = 0x0008,
        MF_POPUP = 0x0010,
        MF_END = 0x0080,
    };
    // The image column's picture size.
    static constexpr int kImageWidth = 16;
    static constexpr int kImageHeight = 15;

    explicit COwnerDrawMenu(QWidget* parent = nullptr);
    ~COwnerDrawMenu() override;

    // Appends an item. Without an id and a submenu the item is a separator; with a submenu it
    // opens that menu (which this menu then owns). The image is read from the given file or
    // resource, or, without one, taken from the images registered for the command id.
    QAction* AppendMenu(const QString& text, uint16_t flags, int id, COwnerDrawMenu* submenu = nullptr,
                        const QString& image = {});
    // Builds the menu from a template file or resource. False when it cannot be read or is
    // malformed; the menu is then empty.
    virtual bool LoadMenu(const QString& resource);
    bool LoadTemplate(const QByteArray& bytes);
    bool IsLoaded() const { return m_loaded; }

    // The menu and position of the item with this command id, searching submenus depth first;
    // none with position -1.
    COwnerDrawMenu* FindItem(int id, int& position);
    QString GetMenuText(int position) const;
    QString GetMenuTextById(int id);
    COwnerDrawMenu* GetSubMenu(int position) const;
    int GetCommandId(int position) const;

    // The position of the first item whose text holds "&" and the character (case ignored); -1
    // when none.
    int MenuChar(QChar character) const;

    virtual QSize MeasureItem(const QStyleOptionMenuItem& option) const;
    virtual void DrawItem(QPainter* painter, const QStyleOptionMenuItem& option) const;

    // Whether the menu is one of this class (created by any COwnerDrawMenu).
    static bool IsOwnMenu(const QMenu* menu);
    // Images shared by every menu, found by command id.
    static void SetCommandImage(int id, const QIcon& icon);
    // Always false: there is no classic desktop theme to detect, and the classic look is drawn.
    static bool IsClassicTheme() { return false; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The height of one text item of a system menu.
    int MenuItemHeight() const;

    bool m_loaded = false;
};

}  // namespace Zorede
