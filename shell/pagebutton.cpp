#include "shell/pagebutton.h"

#include <QPainter>

#include "controls/iconbutton.h"

namespace {
constexpr int kPressedFace = 2;
}  // namespace

void CPageButton::SetFace(unsigned skin, const QString& caption) {
    LoadBitmaps(skin, "IMAGE", 0);
    SetString(caption);
    m_faces.LoadFromResource(skin, "IMAGE");
    m_faces.SetCaption(caption);
}

void CPageButton::SetCurrent(bool current) {
    if (std::exchange(m_current, current) != current) update();
}

int CPageButton::ShownFace() const {
    return m_current && !HasDisabledLook() ? kPressedFace : CurrentFace();
}

void CPageButton::paintEvent(QPaintEvent* event) {
    if (ShownFace() != CurrentFace()) {
        QPainter painter(this);
        painter.setFont(font());
        m_faces.DrawFace(painter, kPressedFace, 0, 0, 0);
    } else {
        CKbcButton::paintEvent(event);
    }
    if (hasFocus()) {
        QPainter painter(this);
        DrawFocusMark(painter, rect());
    }
}
