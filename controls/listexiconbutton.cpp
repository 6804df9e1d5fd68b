#include "controls/listexiconbutton.h"

#include <QMouseEvent>

CListEXIconButton::CListEXIconButton(QWidget* parent) : CIconButton(parent) {
    setObjectName("cellButton");
}

void CListEXIconButton::mousePressEvent(QMouseEvent* event) {
    CIconButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit cellPressed();
}
