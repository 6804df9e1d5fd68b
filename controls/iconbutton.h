#pragma once
// A self-drawn push button with an icon, an optional caption, an optional pair of face
// bitmaps, hover and pressed looks, a latched (checked) look, an icon recoloured in the face
// colour while disabled, and a tool tip. A click reaches the parent (clicked()) only when the
// left button is released inside after a press inside; keys never click it. While it holds the
// keyboard focus it draws a focus mark.
#include <QAbstractButton>
#include <QImage>
#include <QMap>
#include <QPixmap>

#include "controls/color.h"

class QPainter;

// The keyboard focus mark of the self-drawn buttons: a dotted frame of black and white pixels
// inside the rectangle, seen on any face.
void DrawFocusMark(QPainter& painter, const QRect& rect);

class CIconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CIconButton(QWidget* parent = nullptr);

    // Places the button in the parent at the rectangle with the control id and shows it; false
    // without an icon or a parent.
    bool Create(const QImage& icon, const QRect& rect, QWidget* parent, int id);
    // Takes a copy of the icon and builds the disabled icon from it; false without an icon.
    bool SetIcon(const QImage& icon);
    const QImage& GetIcon() const { return m_icon; }
    const QImage& GetDisabledIcon() const { return m_disabledIcon; }
    // A size with a zero width or height is ignored.
    void SetIconSize(QSize size);
    void SetCheck(bool checked);
    bool GetCheck() const { return m_checked; }
    void SetCentredCaption(bool centred);
    // kHollowColor as face: no fill. As light (dark): the face colour with its luminance L
    // raised to L^0.3 (L^3.0).
    void SetFaceColors(COLORREF face, COLORREF light, COLORREF dark);
    void SetTextColor(COLORREF color);
    void SetSecondFaceColor(COLORREF color);
    void SetCheckedTextColor(COLORREF color);
    // An empty text (or string id 0, or an id without text) removes the tip.
    // With on, the button takes the focus by Tab too, and Enter or Space on it clicks it (as a
    // press of the mouse does); otherwise it takes no keys and they go on to the parent.
    void SetClickOnKeys(bool on);
    void SetTooltipText(const QString& text);
    void SetTooltipText(int stringId);
    int ControlId() const { return m_id; }

    bool IsPressed() const { return m_pressed; }
    bool IsHover() const { return m_hover; }
    COLORREF FaceColor() const { return m_face; }
    COLORREF LightColor() const { return m_light; }
    COLORREF DarkColor() const { return m_dark; }

    // A copy of the icon with every non-black pixel in the hue and saturation of the face
    // colour at the pixel's own luminance; black pixels and transparency stay.
    static QImage MakeDisabledIcon(const QImage& icon, COLORREF face);

    // Set by the owner before the button is shown.
    int m_textOnly = 0;                // 1: no icon, and the icon size counts as 0
    bool m_flat = false;               // border as if hovered (see the border rules)
    unsigned m_faceBitmap = 0;         // bitmap drawn under the icon; 0 = none
    unsigned m_pressedFaceBitmap = 0;  // used while pressed; 0 = the normal one
    bool m_transparent = false;        // no fill and no border
    int m_textGap = 4;                 // between icon and caption
    int m_iconMargin = 2;              // left edge to icon when a caption is shown

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnCaptureChanged();
    void LoadSystemColors();
    void DrawBorder(QPainter& painter) const;
    QPixmap FaceBitmap(unsigned id);

    int m_id = 0;
    QImage m_icon;
    QImage m_disabledIcon;
    QSize m_iconSize{0, 0};
    bool m_customColors = false;
    COLORREF m_face = 0, m_light = 0, m_dark = 0, m_text = 0, m_checkedFace = 0, m_checkedText = 0;
    bool m_checked = false;
    bool m_clickOnKeys = false;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_centred = false;
    QMap<unsigned, QPixmap> m_faceBitmaps;
};
