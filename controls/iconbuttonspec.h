#pragma once
// Icon buttons from a table: each line says which button (picture, place, control id, object
// name, what it does); the page's look says how its buttons are painted and reached by keys.
#include <QRect>
#include <QString>
#include <functional>

class CIconButton;
class QWidget;

namespace Controls {

struct IconButtonLook {
    std::function<void(CIconButton&)> paint;  // colours and faces, set before the picture
    bool clickOnKeys = false;                 // Tab reaches it, Enter and Space click it
    bool textWithoutPicture = false;          // a picture that does not load leaves a text button
    bool caption = false;  // `what` is its caption and no tip repeats it; without a picture, a text button
};

struct IconButtonSpec {
    QString picture;  // the icon's file (none for a caption)
    QRect place;
    int id;  // control id
    const char* objectName;
    QString what;  // the tool tip and the accessible name
};

CIconButton* MakeIconButton(QWidget* parent, const IconButtonLook& look, const IconButtonSpec& spec);

}  // namespace Controls
