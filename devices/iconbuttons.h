#pragma once
// What the devices page and the scan dialog do alike with their icon buttons: a caption change
// renames them for screen readers.
#include "controls/iconbutton.h"

namespace Devices {

// The caption, and the accessible name that follows it.
inline void SetIconButtonText(CIconButton* button, const QString& text) {
    button->setText(text);
    button->setAccessibleName(text);
    button->update();
}

}  // namespace Devices
