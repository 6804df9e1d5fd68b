#pragma once
// Text-bearing controls that sit on the page background: no background of their own and the
// amber text colour RGB(250,210,117). The group box paints its own frame and caption.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "controls/color.h"

class CTranparentStatic : public QLabel {
    Q_OBJECT
public:
    explicit CTranparentStatic(const QString& text = {}, QWidget* parent = nullptr);
    void SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }

private:
    COLORREF m_textColor = kAmberText;
};

class CTransparentCheckbox : public QCheckBox {
    Q_OBJECT
public:
    explicit CTransparentCheckbox(const QString& text = {}, QWidget* parent = nullptr);
};

class CTransparentRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit CTransparentRadioButton(const QString& text = {}, QWidget* parent = nullptr);
};

// The caption stands in a gap of the top frame line: 10 pixels from the left or right edge, or
// centred, after the alignment. A flat box has a black outer line and a light inner one; else
// the frame is etched. The caption is amber, embossed while disabled.
class CTGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit CTGroupBox(const QString& title = {}, QWidget* parent = nullptr);
    // The caption's span on the top line (empty without a caption) and the line's y.
    QRect CaptionSpan() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
