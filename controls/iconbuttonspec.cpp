#include "controls/iconbuttonspec.h"

#include <QImage>

#include "controls/iconbutton.h"

namespace Controls {

CIconButton* MakeIconButton(QWidget* parent, const IconButtonLook& look, const IconButtonSpec& spec) {
    auto* button = new CIconButton(parent);
    button->setObjectName(QLatin1String(spec.objectName));
    if (look.paint) look.paint(*button);
    if (look.caption) button->setText(spec.what);
    const bool pictured =
        !spec.picture.isEmpty() && button->Create(QImage(spec.picture), spec.place, parent, spec.id);
    // Without its picture the button still works, showing what it does.
    if (!pictured && (look.caption || look.textWithoutPicture)) {
        button->m_textOnly = 1;
        button->setText(spec.what);
        button->setGeometry(spec.place);
        button->show();
    }
    button->setAccessibleName(spec.what);
    // A caption says what the button does already: no tip repeats it.
    if (!look.caption) button->SetTooltipText(spec.what);
    if (look.clickOnKeys) button->SetClickOnKeys(true);
    return button;
}

}  // namespace Controls
