/*
 * Draws a push button from its own stored state and turns mouse, focus and palette events into
 * changes of that state. The setters store a value and, unless told not to, schedule a paint;
 * paintEvent reads everything back and draws background, border, icon, text and focus frame in
 * that order. Hovering starts in mouseMoveEvent alone and ends through EndHover, whichever event
 * calls it. A click runs OnClicked, which plays one role: check box, else menu, else URL.
 */
#include "report/zorede/reportbutton.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QUrl>
#include <algorithm>

#include "report/zorede/ownerdrawmenu.h"

namespace Zorede {

namespace {

// Distance of the icon from the button's edge.
constexpr int kImageMargin = 3;
// SetURL cuts a longer address to this length and still reports BTNST_OK.
constexpr int kMaxUrlChars = 260;

// Applies f to the colour channels of every pixel that is not black; alpha is kept.
template <class F>
QImage MapNonBlack(const QImage& source, F f) {
    // ARGB32 guarantees 32-bit pixels, which the QRgb cast below relies on. Its colours are not
    // multiplied by alpha, so they can change while alpha stays as it is.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = line[x];
            // The test ignores alpha, so fully transparent black is skipped too.
            if (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0) continue;
            line[x] = f(p);
        }
    }
    return image;
}

}  // namespace

CReportButton::CReportButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // Without tracking, move events come only while a mouse button is held, and hovering would not
    // start.
    setMouseTracking(true);
    setAutoDefault(false);
    SetDefaultColors(false);
    // Connected first, so OnClicked runs before the slots an owner connects later. They see the
    // check mark already toggled, and with a menu they run only once it has closed.
    connect(this, &QAbstractButton::clicked, this, &CReportButton::OnClicked);
}

CReportButton::~CReportButton() = default;

void CReportButton::Repaint(bool repaint) {
    if (repaint) update();
}

QImage CReportButton::MakeGray(const QImage& source) {
    return MapNonBlack(source, [](QRgb p) {
        // The sum is cut to a whole number: (200, 100, 50) gives 59.8 + 58.7 + 5.7 = 124.2, so
        // grey 124.
        int grey = static_cast<int>(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p));
        return qRgba(grey, grey, grey, qAlpha(p));
    });
}

QImage CReportButton::MakeDarker(const QImage& source) {
    return MapNonBlack(source, [](QRgb p) {
        // Fractions are dropped: 255 becomes 191, 101 becomes 75.
        auto dark = [](int c) { return static_cast<int>(c * 0.75); };
        return qRgba(dark(qRed(p)), dark(qGreen(p)), dark(qBlue(p)), qAlpha(p));
    });
}

int CReportButton::SetIcon(const QString& iconIn, int iconOut) {
    QImage in(iconIn);
    // Tested before any member changes, so a failed load leaves both old icons in place.
    if (in.isNull()) return BTNST_INVALIDRESOURCE;
    QImage out;
    // Any other value leaves the second image null, and CurrentIcon then shows the first one in
    // every state.
    if (iconOut == BTNST_AUTO_GRAY)
        out = MakeGray(in);
    else if (iconOut == BTNST_AUTO_DARKER)
        out = MakeDarker(in);
    m_iconIn = in;
    m_iconOut = out;
    // sizeHint depends on the first icon's size, so the layout has to ask for it again.
    updateGeometry();
    update();
    return BTNST_OK;
}

int CReportButton::SetIcon(const QString& iconIn, const QString& iconOut) {
    QImage in(iconIn), out(iconOut);
    if (in.isNull() || out.isNull()) return BTNST_INVALIDRESOURCE;
    m_iconIn = in;
    m_iconOut = out;
    updateGeometry();
    update();
    return BTNST_OK;
}

int CReportButton::SetColor(int index, const QColor& color, bool repaint) {
    if (index < 0 || index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
    m_colors[static_cast<size_t>(index)] = color;
    Repaint(repaint);
    return BTNST_OK;
}

int CReportButton::OffsetColor(int index, int shift, bool repaint) {
    if (index < 0 || index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
    if (shift < -255 || shift > 255) return BTNST_BADPARAM;
    QColor& color = m_colors[static_cast<size_t>(index)];
    // With (240, 200, 100) and a shift of 30 only 255 - 240 = 15 is free, so the result is (255,
    // 215, 115). With (10, 50, 90) and -30 the amount is -10, giving (0, 40, 80). The differences
    // between channels survive, and repeated calls add up.
    int r = color.red(), g = color.green(), b = color.blue();
    // Reduce the amount so that the channel nearest to its limit just reaches it.
    int amount =
        shift > 0 ? std::min(shift, 255 - std::max({r, g, b})) : std::max(shift, -std::min({r, g, b}));
    color = QColor(r + amount, g + amount, b + amount);
    Repaint(repaint);
    return BTNST_OK;
}

int CReportButton::GetColor(int index, QColor& color) const {
    if (index < 0 || index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
    color = m_colors[static_cast<size_t>(index)];
    return BTNST_OK;
}

int CReportButton::SetDefaultColors(bool repaint) {
    const QColor face = palette().color(QPalette::Button);
    const QColor text = palette().color(QPalette::ButtonText);
    // Relies on ColorIndex alternating background (even) and text (odd). All six slots are
    // overwritten, including those set by SetColor or OffsetColor, so afterwards hovering and
    // focus no longer change the colours.
    for (size_t i = 0; i < m_colors.size(); ++i) m_colors[i] = (i % 2 == 0) ? face : text;
    Repaint(repaint);
    return BTNST_OK;
}

int CReportButton::SetAlign(int align, bool repaint) {
    // The range test needs the Align values to stay consecutive, with these two at the ends.
    if (align < ST_ALIGN_HORIZ || align > ST_ALIGN_OVERLAP) return BTNST_INVALIDALIGN;
    m_align = align;
    updateGeometry();
    Repaint(repaint);
    return BTNST_OK;
}

int CReportButton::SetPressStyle(int style, bool repaint) {
    // An unknown style returns before the offset or the picture changes.
    if (style == 0)
        m_pressedOffset = {1, 1};
    else if (style == 1)
        m_pressedOffset = {0, 2};
    else
        return BTNST_INVALIDPRESSEDSTYLE;
    Repaint(repaint);
    return BTNST_OK;
}

int CReportButton::SetURL(const QString& url) {
    m_url = url.left(kMaxUrlChars);
    return BTNST_OK;
}

int CReportButton::SetMenu(COwnerDrawMenu* menu, std::function<void(COwnerDrawMenu*)> beforeShow) {
    // A menu without a parent becomes the button's child and is deleted with it; one that has a
    // parent stays owned there and must outlive its use here. The window flags are passed on
    // because a plain setParent would clear them, and the menu would no longer be a popup.
    if (menu != nullptr && menu->parent() == nullptr) menu->setParent(this, menu->windowFlags());
    m_menu = menu;
    m_beforeMenu = std::move(beforeShow);
    return BTNST_OK;
}

int CReportButton::SetTooltipText(const QString& text) {
    setToolTip(text);
    return BTNST_OK;
}

int CReportButton::SetBtnCursor(const QCursor& cursor) {
    setCursor(cursor);
    return BTNST_OK;
}

int CReportButton::SetSound(const QString& name, bool forClick) {
    (forClick ? m_clickSound : m_hoverSound) = name;
    return BTNST_OK;
}

void CReportButton::PlaySound(const QString& name) const {
    // Only whether the name is empty counts; the name itself selects nothing.
    if (!name.isEmpty()) QApplication::beep();
}

int CReportButton::SetFlat(bool flat, bool repaint) {
    m_isFlat = flat;
    Repaint(repaint);
    return BTNST_OK;
}

int CReportButton::DrawBorder(bool enable, bool repaint) {
    m_drawBorder = enable;
    Repaint(repaint);
    return BTNST_OK;
}

int CReportButton::SetAlwaysTrack(bool track) {
    m_alwaysTrack = track;
    return BTNST_OK;
}

int CReportButton::DrawFlatFocus(bool enable, bool repaint) {
    m_drawFlatFocus = enable;
    Repaint(repaint);
    return BTNST_OK;
}

int CReportButton::DrawTransparent(bool enable, bool repaint) {
    m_transparent = enable;
    Repaint(repaint);
    return BTNST_OK;
}

void CReportButton::SetCheck(int check, bool repaint) {
    // SetCheckBox(true) must come before this call, or the mark is silently left alone.
    if (!m_isCheckBox) return;
    m_checked = check == 1 || check == 2;
    Repaint(repaint);
}

// ---------------------------------------------------------------------------------------------
// Hover and click

void CReportButton::mouseMoveEvent(QMouseEvent* event) {
    QPushButton::mouseMoveEvent(event);
    // A raised button is not lit by the mouse.
    if (!m_isFlat) return;
    // Moving onto the button with the left button held does not light it up.
    if ((event->buttons() & Qt::LeftButton) != 0 && !m_hovering) return;
    // While a button is held, moves keep arriving from outside the widget, so the rectangle test
    // is what ends the hover on dragging off. With m_alwaysTrack off, a window of this application
    // must also be active.
    const bool over = rect().contains(event->position().toPoint()) &&
                      (m_alwaysTrack || QApplication::activeWindow() != nullptr);
    if (!over) {
        EndHover();
    } else if (!m_hovering) {
        // The flag makes the repaint and the sound happen once per entry, not on every move.
        m_hovering = true;
        update();
        PlaySound(m_hoverSound);
    }
}

void CReportButton::EndHover() {
    if (!m_hovering) return;
    m_hovering = false;
    update();
}

void CReportButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    EndHover();
}

void CReportButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    EndHover();
}

void CReportButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    switch (event->type()) {
        case QEvent::ActivationChange:
            // The same event also announces that the window became active, which must not end a
            // hover.
            if (!isActiveWindow()) EndHover();
            break;
        case QEvent::EnabledChange:
            // The framework moves the focus on to the next widget of the chain.
            if (!isEnabled()) EndHover();
            break;
        case QEvent::ApplicationPaletteChange:
            // The desktop's colours changed: back to them.
            SetDefaultColors();
            break;
        default:
            break;
    }
}

void CReportButton::OnClicked() {
    setFocus(Qt::OtherFocusReason);
    PlaySound(m_clickSound);
    // The roles exclude one another in this order: a check box ignores its menu and URL, and a
    // button with a menu does not open its URL.
    if (m_isCheckBox) {
        m_checked = !m_checked;
        update();
    } else if (m_menu != nullptr) {
        // The mouse button is up by now, so this flag is what keeps the button looking pressed
        // while the menu is open.
        m_menuShowing = true;
        // Paints at once; a scheduled update would wait until the callback had returned.
        repaint();
        // Runs before the submenu is looked up, so the callback may still change the menu's
        // contents.
        if (m_beforeMenu) m_beforeMenu(m_menu);
        QMenu* popup = m_menu->GetSubMenu(0);
        if (popup == nullptr) popup = m_menu;
        // Blocks in its own event loop until the menu closes; null when it was dismissed.
        QAction* chosen = popup->exec(mapToGlobal(rect().bottomLeft()));
        m_menuShowing = false;
        update();
        // Id 0 stands for no choice, so an action whose data is missing or not a number posts
        // nothing.
        const int id = chosen != nullptr ? chosen->data().toInt() : 0;
        // The queued call emits MenuCommand after this click has been fully handled, and is
        // dropped if the button is destroyed first.
        if (id != 0)
            QMetaObject::invokeMethod(
                this, [this, id] { emit MenuCommand(id); }, Qt::QueuedConnection);
    } else if (!m_url.isEmpty()) {
        // fromUserInput also accepts an address typed without its scheme.
        QDesktopServices::openUrl(QUrl::fromUserInput(m_url));
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

QImage CReportButton::CurrentIcon(bool pressed) const {
    // Hovering does not change a check box's icon, so the icon shows the checked state reliably.
    const bool in = m_isCheckBox ? pressed : (m_hovering || pressed);
    return (in || m_iconOut.isNull()) ? m_iconIn : m_iconOut;
}

QSize CReportButton::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic | Qt::TextSingleLine, this->text());
    const QSize icon = m_iconIn.size();
    // For text of 60 by 15 and a 16 by 16 icon beside it: width 60 + 6 + 8 = 74, plus 16 + 3, is
    // 93; height is the larger of 15 + 8 = 23 and 16 + 6 = 22.
    int width = text.width() + 2 * kImageMargin + 8;
    int height = std::max(text.height(), 0) + 8;
    if (!m_iconIn.isNull()) {
        if (m_align == ST_ALIGN_VERT) {
            width = std::max(width, icon.width() + 2 * kImageMargin);
            height += icon.height() + kImageMargin;
        } else if (m_align == ST_ALIGN_OVERLAP) {
            width = std::max(width, icon.width() + 2 * kImageMargin);
            height = std::max(height, icon.height() + 2 * kImageMargin);
        } else {
            width += icon.width() + kImageMargin;
            height = std::max(height, icon.height() + 2 * kImageMargin);
        }
    }
    // Short texts still get a button of at least 75 by 23.
    return {std::max(width, 75), std::max(height, 23)};
}

void CReportButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    const bool focused = hasFocus();
    const bool disabled = !isEnabled();
    // A checked box is painted like a button held down.
    const bool pressed = m_isCheckBox ? (isDown() || m_checked) : (isDown() || m_menuShowing);

    // Background.
    QRect face = rect();
    if (!m_transparent) {
        // The black outline takes one pixel on each side, and the face shrinks by as much so that
        // everything drawn later stays inside it.
        if (!m_isFlat && (focused || isDefault())) {
            painter.setPen(Qt::black);
            // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence the
            // -1: 74 by 22 covers a 75 by 23 button.
            painter.drawRect(face.adjusted(0, 0, -1, -1));
            face.adjust(1, 1, -1, -1);
        }
        // Hovered or pressed wins over focused, and focused over the resting colour. The text
        // colour below is chosen in the same order, so the pair always belongs together.
        const QColor& fill = (m_hovering || pressed) ? m_colors[BTNST_COLOR_BK_IN]
                             : focused               ? m_colors[BTNST_COLOR_BK_FOCUS]
                                                     : m_colors[BTNST_COLOR_BK_OUT];
        painter.fillRect(face, fill);
    }

    // Border.
    const QRect edge = face.adjusted(0, 0, -1, -1);
    auto line = [&painter](QColor c, QPoint a, QPoint b) {
        painter.setPen(c);
        painter.drawLine(a, b);
    };
    if (pressed) {
        if (!m_isFlat) {
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawRect(edge);
        } else if (m_drawBorder) {
            // Dark above and left with light below and right looks sunken; the hovered border
            // further down swaps them to look raised.
            line(pal.color(QPalette::Dark), edge.topLeft(), edge.topRight());
            line(pal.color(QPalette::Dark), edge.topLeft(), edge.bottomLeft());
            line(pal.color(QPalette::Light), edge.bottomLeft(), edge.bottomRight());
            line(pal.color(QPalette::Light), edge.topRight(), edge.bottomRight());
        }
    } else if (!m_isFlat) {
        // The second ring, one pixel further in, gives the raised button its two-step edge.
        const QRect inner = edge.adjusted(1, 1, -1, -1);
        line(pal.color(QPalette::Light), edge.topLeft(), edge.topRight());
        line(pal.color(QPalette::Light), edge.topLeft(), edge.bottomLeft());
        line(pal.color(QPalette::Midlight), inner.topLeft(), inner.topRight());
        line(pal.color(QPalette::Midlight), inner.topLeft(), inner.bottomLeft());
        line(pal.color(QPalette::Shadow), edge.bottomLeft(), edge.bottomRight());
        line(pal.color(QPalette::Shadow), edge.topRight(), edge.bottomRight());
        line(pal.color(QPalette::Dark), inner.bottomLeft(), inner.bottomRight());
        line(pal.color(QPalette::Dark), inner.topRight(), inner.bottomRight());
    } else if (m_hovering && m_drawBorder) {
        line(pal.color(QPalette::Light), edge.topLeft(), edge.topRight());
        line(pal.color(QPalette::Light), edge.topLeft(), edge.bottomLeft());
        line(pal.color(QPalette::Dark), edge.bottomLeft(), edge.bottomRight());
        line(pal.color(QPalette::Dark), edge.topRight(), edge.bottomRight());
    }

    // Icon, placed by the alignment; the text takes the space left.
    const QPoint offset = (pressed && !m_isCheckBox) ? m_pressedOffset : QPoint();
    // Starts as the whole face; each alignment below cuts off the strip the icon takes.
    QRect textRect = face;
    const QImage icon = CurrentIcon(pressed);
    if (!icon.isNull()) {
        QRect place(QPoint(), icon.size());
        // Centred first, so the branches below need to move the icon along one axis only.
        place.moveCenter(face.center());
        // Without text the icon stays centred whatever the alignment.
        if (text().isEmpty() || m_align == ST_ALIGN_OVERLAP) {
            // centred
        } else if (m_align == ST_ALIGN_VERT) {
            place.moveTop(face.top() + kImageMargin);
            textRect.setTop(place.bottom() + 1);
        } else if (m_align == ST_ALIGN_HORIZ_RIGHT) {
            place.moveRight(face.right() - kImageMargin);
            textRect.setRight(place.left() - 1);
        } else {
            place.moveLeft(face.left() + kImageMargin);
            // With the face at 0 and a 16-pixel icon, the icon covers 3 to 18 and the text area
            // starts at 19.
            textRect.setLeft(place.right() + 1);
        }
        QPixmap pixmap = QPixmap::fromImage(icon);
        if (disabled) {
            QStyleOption option;
            option.initFrom(this);
            pixmap = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
        }
        painter.drawPixmap(place.translated(offset), pixmap);
    }

    // Text.
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // The pressed offset is added only after the layout, so icon and text move together and keep
    // their distance.
    textRect.translate(offset);
    if (disabled) {
        // A light copy one pixel down and right, under the dark text drawn last, makes disabled
        // text look engraved.
        painter.setPen(pal.color(QPalette::Light));
        painter.drawText(textRect.translated(1, 1), flags, text());
        painter.setPen(pal.color(QPalette::Dark));
    } else {
        painter.setPen((m_hovering || pressed) ? m_colors[BTNST_COLOR_FG_IN]
                       : focused               ? m_colors[BTNST_COLOR_FG_FOCUS]
                                               : m_colors[BTNST_COLOR_FG_OUT]);
    }
    painter.drawText(textRect, flags, text());

    // Focus rectangle: black dots over a white line, so it shows on any face colour.
    if (focused && (!m_isFlat || m_drawFlatFocus)) {
        // Three pixels in on every side; the fourth at right and bottom again allows for the pen's
        // width.
        const QRect frame = face.adjusted(3, 3, -4, -4);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(frame);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(frame);
    }
}

}  // namespace Zorede
