#pragma once
// The icon button of a grid cell. It reports a press (not a click) to its grid, which tells the
// table the row and column the button sits in at that moment.
#include "controls/iconbutton.h"

class CListEXIconButton : public CIconButton {
    Q_OBJECT
public:
    explicit CListEXIconButton(QWidget* parent = nullptr);

    // The cell, kept current by the grid that holds the button.
    int m_row = -1;
    int m_column = -1;

signals:
    void cellPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
