#pragma once
// What the devices page and the scan dialog do alike with their icon buttons: keys press them,
// and a caption change renames them for screen readers.
#include <QKeyEvent>

#include "controls/iconbutton.h"

namespace Devices {

// An icon button takes no keys of its own: Enter and Space on a focused, enabled one press it.
// True when the event was such a key and the button was pressed (an event filter's answer).
inline bool PressIconButtonOnKey(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<CIconButton*>(watched);
    if (!button || event->type() != QEvent::KeyPress || !button->isEnabled()) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
    button->click();
    return true;
}

// The caption, and the accessible name that follows it.
inline void SetIconButtonText(CIconButton* button, const QString& text) {
    button->setText(text);
    button->setAccessibleName(text);
    button->update();
}

}  // namespace Devices
