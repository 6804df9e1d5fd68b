#include "controls/iconbutton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "controls/resources.h"

namespace {

// The face colour with its luminance raised to a power: lighter below 1, darker above.
COLORREF WithLuminancePower(COLORREF face, float power) {
    CColor color(face);
    color.SetLuminance(std::pow(color.GetLuminance(), power));
    return color.GetRGB();
}

}  // namespace

void DrawFocusMark(QPainter& painter, const QRect& rect) {
    const QRect frame = rect.adjusted(2, 2, -3, -3);
    if (frame.width() < 2 || frame.height() < 2) return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(frame);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(frame);
    painter.restore();
}

CIconButton::CIconButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    LoadSystemColors();
}

bool CIconButton::Create(const QImage& icon, const QRect& rect, QWidget* parent, int id) {
    if (icon.isNull() || parent == nullptr) return false;
    if (!SetIcon(icon)) return false;
    m_id = id;
    setParent(parent);
    setGeometry(rect);
    show();
    return true;
}

bool CIconButton::SetIcon(const QImage& icon) {
    if (icon.isNull()) return false;
    m_icon = icon.convertToFormat(QImage::Format_ARGB32);
    m_iconSize = m_icon.size();
    m_disabledIcon = MakeDisabledIcon(m_icon, m_face);
    update();
    return true;
}

void CIconButton::SetIconSize(QSize size) {
    if (size.width() == 0 || size.height() == 0) return;
    m_iconSize = size;
    update();
}

void CIconButton::SetCheck(bool checked) {
    m_checked = checked;
    update();
}

void CIconButton::SetCentredCaption(bool centred) {
    m_centred = centred;
    update();
}

void CIconButton::SetFaceColors(COLORREF face, COLORREF light, COLORREF dark) {
    m_customColors = true;
    if (light == kHollowColor) light = WithLuminancePower(face, 0.3f);
    if (dark == kHollowColor) dark = WithLuminancePower(face, 3.0f);
    if (face == m_face && light == m_light && dark == m_dark) return;
    m_face = face;
    m_light = light;
    m_dark = dark;
    if (!m_icon.isNull()) m_disabledIcon = MakeDisabledIcon(m_icon, m_face);
    update();
}

void CIconButton::SetTextColor(COLORREF color) {
    m_customColors = true;
    if (std::exchange(m_text, color) != color) update();
}

void CIconButton::SetSecondFaceColor(COLORREF color) {
    m_customColors = true;
    if (std::exchange(m_checkedFace, color) != color) update();
}

void CIconButton::SetCheckedTextColor(COLORREF color) {
    m_customColors = true;
    if (std::exchange(m_checkedText, color) != color) update();
}

void CIconButton::SetTooltipText(const QString& text) {
    setToolTip(text);
    setToolTipDuration(text.isEmpty() ? -1 : 5000);
    // An icon-only button is named by its tip.
    if (this->text().isEmpty()) setAccessibleName(text);
}

void CIconButton::SetTooltipText(int stringId) {
    SetTooltipText(stringId == 0 ? QString() : ResText(stringId));
}

QImage CIconButton::MakeDisabledIcon(const QImage& icon, COLORREF face) {
    QImage result = icon.convertToFormat(QImage::Format_ARGB32);
    const CColor faceColor(face);
    const float hue = faceColor.GetHue();
    const float saturation = faceColor.GetSaturation();
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            if ((pixel & 0x00FFFFFF) == 0) continue;
            const CColor own(MakeColorRef(qRed(pixel), qGreen(pixel), qBlue(pixel)));
            const CColor recoloured(hue, own.GetLuminance(), saturation);
            const COLORREF c = recoloured.GetRGB();
            line[x] = qRgba(RedOf(c), GreenOf(c), BlueOf(c), qAlpha(pixel));
        }
    }
    return result;
}

void CIconButton::LoadSystemColors() {
    const QPalette& p = palette();
    m_face = ToColorRef(p.color(QPalette::Button));
    m_light = ToColorRef(p.color(QPalette::Light));
    m_dark = ToColorRef(p.color(QPalette::Shadow));
    m_text = ToColorRef(p.color(QPalette::WindowText));
    m_checkedFace = ToColorRef(p.color(QPalette::Highlight));
    m_checkedText = ToColorRef(p.color(QPalette::HighlightedText));
}

QPixmap CIconButton::FaceBitmap(unsigned id) {
    auto found = m_faceBitmaps.find(id);
    if (found != m_faceBitmaps.end()) return *found;
    QPixmap bitmap(ResourcePath("bitmap", id));
    // Magenta is the faces' transparent colour.
    if (!bitmap.isNull()) bitmap.setMask(bitmap.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    m_faceBitmaps.insert(id, bitmap);
    return bitmap;
}

void CIconButton::DrawBorder(QPainter& painter) const {
    COLORREF topLeft = m_face, bottomRight = m_face;
    if (!m_pressed) {
        if (m_hover || m_flat) {
            topLeft = m_checked ? m_dark : m_light;
            bottomRight = m_dark;
        } else if (m_checked) {
            topLeft = m_dark;
            bottomRight = m_light;
        }
    } else if (m_hover) {
        topLeft = m_checked ? m_light : m_dark;
        bottomRight = m_light;
    } else if (!m_checked) {
        topLeft = m_light;
        bottomRight = m_dark;
    }
    const int right = width() - 1, bottom = height() - 1;
    painter.setPen(ToQColor(topLeft));
    painter.drawLine(0, 0, right - 1, 0);
    painter.drawLine(0, 0, 0, bottom - 1);
    painter.setPen(ToQColor(bottomRight));
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(0, bottom, right, bottom);
    painter.setPen(ToQColor(m_face));
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        painter.drawPoint(corner);
}

void CIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = rect().adjusted(1, 1, -1, -1);
    if (!m_transparent) {
        if (m_checked)
            painter.fillRect(client, ToQColor(m_checkedFace));
        else if (m_face != kHollowColor)
            painter.fillRect(client, ToQColor(m_face));
    }
    const QSize iconSize = m_textOnly == 1 ? QSize(0, 0) : m_iconSize;
    const bool shifted = (m_pressed && m_hover) || m_checked;
    const bool captionShown = !text().isEmpty() && client.width() > iconSize.width() + 15;
    if (m_textOnly != 1) {
        if (m_faceBitmap != 0) {
            const unsigned id = m_pressed && m_pressedFaceBitmap != 0 ? m_pressedFaceBitmap : m_faceBitmap;
            const QPixmap face = FaceBitmap(id);
            if (!face.isNull()) painter.drawPixmap(client, face);
        }
        QPoint place(captionShown ? client.left() + m_iconMargin
                                  : client.left() + (client.width() - iconSize.width()) / 2,
                     client.top() + (client.height() - iconSize.height()) / 2);
        if (shifted) place += QPoint(1, 1);
        const QImage& icon = isEnabled() ? m_icon : m_disabledIcon;
        if (!icon.isNull()) painter.drawImage(QRect(place, iconSize), icon);
    }
    if (captionShown) {
        painter.setPen(ToQColor(m_checked ? m_checkedText : m_text));
        painter.setFont(font());
        QRect textRect = client;
        textRect.setLeft(client.left() + iconSize.width() + m_iconMargin + m_textGap);
        const int flags = Qt::TextWordWrap | (m_centred ? Qt::AlignHCenter : Qt::AlignLeft);
        const QRect needed = painter.boundingRect(textRect, flags, text());
        if (needed.height() < textRect.height())
            textRect.setTop(client.top() + (client.height() - needed.height()) / 2);
        if (shifted) textRect.translate(1, 1);
        painter.drawText(textRect, flags | Qt::AlignTop, text());
    }
    if (!m_transparent) DrawBorder(painter);
    if (hasFocus()) DrawFocusMark(painter, rect());
}

void CIconButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    setFocus(Qt::MouseFocusReason);
    if (!m_pressed) {
        m_pressed = true;
        setDown(true);
        update();
    }
}

void CIconButton::mouseMoveEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    if (m_pressed) {
        if (inside != m_hover) {
            m_hover = inside;
            update();
        }
    } else if (!m_hover && inside) {
        m_hover = true;
        update();
    }
}

void CIconButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) return;
    m_pressed = false;
    setDown(false);
    update();
    if (rect().contains(event->position().toPoint()) && parentWidget() != nullptr) click();
}

void CIconButton::enterEvent(QEnterEvent*) {
    if (!m_hover && !m_pressed) {
        m_hover = true;
        update();
    }
}

void CIconButton::leaveEvent(QEvent*) {
    if (m_hover) {
        m_hover = false;
        update();
    }
}

void CIconButton::SetClickOnKeys(bool on) {
    m_clickOnKeys = on;
    setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

// Without the click option the button handles no keys: they go on to the parent.
void CIconButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (m_clickOnKeys && isEnabled() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        click();
        return;
    }
    event->ignore();
}
void CIconButton::keyReleaseEvent(QKeyEvent* event) {
    event->ignore();
}

void CIconButton::OnCaptureChanged() {
    if (!m_pressed) return;
    m_pressed = false;
    setDown(false);
    update();
}

// The mouse goes elsewhere when the focus leaves (a popup, another window) or the button hides.
void CIconButton::focusOutEvent(QFocusEvent* event) {
    OnCaptureChanged();
    QAbstractButton::focusOutEvent(event);
}

void CIconButton::hideEvent(QHideEvent* event) {
    OnCaptureChanged();
    QAbstractButton::hideEvent(event);
}

bool CIconButton::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::UngrabMouse) OnCaptureChanged();
    return QAbstractButton::event(event);
}

void CIconButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !m_customColors) {
        LoadSystemColors();
        if (!m_icon.isNull()) m_disabledIcon = MakeDisabledIcon(m_icon, m_face);
    }
    if (event->type() == QEvent::EnabledChange && !isEnabled()) OnCaptureChanged();
    QAbstractButton::changeEvent(event);
    update();
}
