#pragma once
// The viewer's push button: drawn by itself with an icon beside its text, flat by default and
// lit while the mouse is over it. It can also act as a check box, open a URL or drop down a menu
// when clicked; a click always reaches the button's connections as an ordinary click as well.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <array>
#include <functional>

namespace Zorede {

class COwnerDrawMenu;

class CReportButton : public QPushButton {
    Q_OBJECT
public:
    // Results of the setting operations.
    enum Result {
        BTNST_OK = 0,
        BTNST_INVALIDRESOURCE = 1,
        BTNST_INVALIDINDEX = 3,
        BTNST_INVALIDALIGN = 4,
        BTNST_BADPARAM = 5,
        BTNST_INVALIDPRESSEDSTYLE = 6,
    };
    // Colour indexes.
    enum ColorIndex {
        BTNST_COLOR_BK_IN = 0,     // background while hovered or pressed
        BTNST_COLOR_FG_IN = 1,     // text while hovered or pressed
        BTNST_COLOR_BK_OUT = 2,    // background
        BTNST_COLOR_FG_OUT = 3,    // text
        BTNST_COLOR_BK_FOCUS = 4,  // background while focused
        BTNST_COLOR_FG_FOCUS = 5,  // text while focused
        BTNST_MAX_COLORS = 6,
    };
    // Where the icon stands.
    enum Align {
        ST_ALIGN_HORIZ = 0,        // left of the text
        ST_ALIGN_VERT = 1,         // above the text
        ST_ALIGN_HORIZ_RIGHT = 2,  // right of the text
        ST_ALIGN_OVERLAP = 3,      // centred, the text over it
    };
    // The second icon of SetIcon: none, or one made from the first.
    enum : int { BTNST_AUTO_NONE = 0, BTNST_AUTO_GRAY = -2, BTNST_AUTO_DARKER = -3 };

    explicit CReportButton(const QString& text = {}, QWidget* parent = nullptr);
    ~CReportButton() override;

    // The icon shown while hovered or pressed, and a second one shown otherwise: none, a grey or
    // darker copy of the first, or another picture. BTNST_INVALIDRESOURCE when a picture cannot
    // be read (the icons stay as they were).
    int SetIcon(const QString& iconIn, int iconOut = BTNST_AUTO_NONE);
    int SetIcon(const QString& iconIn, const QString& iconOut);
    int SetColor(int index, const QColor& color, bool repaint = true);
    // Adds one amount to the red, green and blue of a colour, reduced so that no channel leaves
    // 0..255.
    int OffsetColor(int index, int shift, bool repaint = true);
    int GetColor(int index, QColor& color) const;
    int SetDefaultColors(bool repaint = true);
    int SetAlign(int align, bool repaint = true);
    int GetAlign() const { return m_align; }
    // 0: the content moves by (1, 1) while pressed; 1: by (0, 2).
    int SetPressStyle(int style, bool repaint = true);
    int SetURL(const QString& url);
    // A drop-down menu; its first submenu (or the menu itself) is shown under the button, and the
    // chosen command is posted as MenuCommand. The callback is told just before it drops down.
    int SetMenu(COwnerDrawMenu* menu, std::function<void(COwnerDrawMenu*)> beforeShow = {});
    int SetTooltipText(const QString& text);
    int SetBtnCursor(const QCursor& cursor);
    // Hover and click sounds: a sound name turns the sound on; the desktop's beep plays it.
    int SetSound(const QString& name, bool forClick);
    int SetFlat(bool flat, bool repaint = true);
    int DrawBorder(bool enable, bool repaint = true);
    int SetAlwaysTrack(bool track);
    int DrawFlatFocus(bool enable, bool repaint = true);
    int DrawTransparent(bool enable, bool repaint = true);
    // A check-box button keeps a checked mark that every click toggles.
    void SetCheckBox(bool checkBox) { m_isCheckBox = checkBox; }
    // On a check-box button: checked for 1 and 2, cleared otherwise.
    void SetCheck(int check, bool repaint = true);
    int GetCheck() const { return m_checked ? 1 : 0; }
    bool IsHovering() const { return m_hovering; }

    // The icons made from a picture: every non-black pixel grey (0.299 R + 0.587 G + 0.114 B) or
    // 25 % darker; black pixels stay black.
    static QImage MakeGray(const QImage& source);
    static QImage MakeDarker(const QImage& source);

    QSize sizeHint() const override;

signals:
    void MenuCommand(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void OnClicked();

private:
    void EndHover();
    void Repaint(bool repaint);
    void PlaySound(const QString& name) const;
    QImage CurrentIcon(bool pressed) const;

    bool m_isFlat = true;
    bool m_drawBorder = true;
    bool m_alwaysTrack = true;
    bool m_drawFlatFocus = false;
    bool m_transparent = false;
    bool m_isCheckBox = false;
    bool m_checked = false;
    bool m_hovering = false;
    bool m_menuShowing = false;
    int m_align = ST_ALIGN_HORIZ;
    QPoint m_pressedOffset{1, 1};
    std::array<QColor, BTNST_MAX_COLORS> m_colors;
    QImage m_iconIn;
    QImage m_iconOut;
    QString m_url;
    COwnerDrawMenu* m_menu = nullptr;
    std::function<void(COwnerDrawMenu*)> m_beforeMenu;
    QString m_hoverSound;
    QString m_clickSound;
};

}  // namespace Zorede
