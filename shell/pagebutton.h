#pragma once
// A page button of the navigation panel: a skinned button that shows the pressed face while
// its page is the one shown, and a focus mark while it holds the keyboard focus.
#include "controls/skinbutton.h"

class CPageButton : public CKbcButton {
    Q_OBJECT
public:
    CPageButton(Controls::IShellPrompter& prompter, QWidget* parent)
        : CKbcButton(prompter, parent), m_faces(prompter) {}

    // The skin (as LoadBitmaps) and the caption (as SetString).
    void SetFace(unsigned skin, const QString& caption);
    // The page of this button is shown: the pressed face.
    void SetCurrent(bool current);
    bool IsCurrent() const { return m_current; }
    // The face drawn now: the pressed one (2) while current, else the skinned button's own.
    int ShownFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CKbcBmp m_faces;
    bool m_current = false;
};
