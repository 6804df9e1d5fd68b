#include "controls/skinbutton.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/qcolorref.h"

bool CKbcBmp::LoadFromResource(unsigned id, const char* type) {
    const bool loaded = m_skin.LoadFromResource(id, type);
    TakeSize();
    return loaded;
}

bool CKbcBmp::LoadFromFile(const std::string& path) {
    const bool loaded = m_skin.LoadFromFile(path);
    TakeSize();
    return loaded;
}

void CKbcBmp::TakeSize() {
    m_skinWidth = m_skin.GetWidth();
    m_skinHeight = m_skin.GetHeight();
    m_faceWidth = m_skinWidth / 4;
}

void CKbcBmp::DrawFace(QPainter& painter, int face, int x, int y, COLORREF transparent) const {
    if (!m_skin.IsLoaded() || m_faceWidth == 0 || face < 0 || face > 3) return;
    QPixmap picture =
        QPixmap::fromImage(m_skin.Image().copy(m_faceWidth * face, 0, m_faceWidth, m_skinHeight));
    picture.setMask(picture.createMaskFromColor(ToQColor(transparent), Qt::MaskInColor));
    painter.drawPixmap(x, y, picture);
    if (m_caption.isEmpty()) return;
    const QSize extent = painter.fontMetrics().size(0, m_caption);
    QRect box((m_faceWidth - extent.width()) / 2, (m_skinHeight - extent.height()) / 2, extent.width(),
              extent.height());
    box.translate(x, y);
    if (face == 1 || face == 2) box.translate(1, 1);
    painter.setPen(ToQColor(0xFF0000));
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, m_caption);
}

CKbcButton::CKbcButton(Controls::IShellPrompter& prompter, QWidget* parent)
    : QPushButton(parent), m_faces(prompter) {
    // Enter must reach the parent only as the key-click signal, never as a default button's click.
    setAutoDefault(false);
    setDefault(false);
}

bool CKbcButton::LoadBitmaps(unsigned id, const char* type, COLORREF transparent) {
    const bool loaded = m_faces.LoadFromResource(id, type);
    m_transparent = transparent;
    FitToFace();
    return loaded;
}

bool CKbcButton::LoadBitmapsFromFile(const std::string& path, COLORREF transparent) {
    const bool loaded = m_faces.LoadFromFile(path);
    m_transparent = transparent;
    FitToFace();
    return loaded;
}

void CKbcButton::FitToFace() {
    m_hover = false;
    resize(m_faces.GetFaceWidth(), m_faces.GetHeight());
    updateGeometry();
    update();
}

QSize CKbcButton::sizeHint() const {
    return {m_faces.GetFaceWidth(), m_faces.GetHeight()};
}

void CKbcButton::SetString(const QString& text) {
    m_faces.SetCaption(text);
    setText(text);  // also the button's accessible name
    update();
}

void CKbcButton::SetDisabledLook() {
    m_disabledLook = 1;
    update();
}

void CKbcButton::SetEnabledLook() {
    m_disabledLook = 0;
    update();
}

int CKbcButton::CurrentFace() const {
    if (m_disabledLook != 0) return 3;
    if (isDown()) return 2;
    return m_hover ? 1 : 0;
}

void CKbcButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    m_faces.DrawFace(painter, CurrentFace(), 0, 0, m_transparent);
}

void CKbcButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const int id = m_id;
        QMetaObject::invokeMethod(
            this, [this, id] { emit ButtonKeyClick(id, 13); }, Qt::QueuedConnection);
    }
    QPushButton::keyPressEvent(event);
}

void CKbcButton::mousePressEvent(QMouseEvent* event) {
    if (m_disabledLook != 0) return event->accept();
    QPushButton::mousePressEvent(event);
}

void CKbcButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_disabledLook != 0) return event->accept();
    QPushButton::mouseDoubleClickEvent(event);
}

void CKbcButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void CKbcButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void CKbcButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    m_hover = true;
    update();
}

void CKbcButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    m_hover = false;
    update();
}
