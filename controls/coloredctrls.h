#pragma once
// A combo box and an edit field in their owner's colours. The combo paints its own sunken
// double frame, fill and four-line drop-down arrow; its edit part is a CColoredEdit, read-only
// unless the owner says otherwise.
#include <QComboBox>
#include <QLineEdit>

#include "controls/color.h"

class CColoredEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CColoredEdit(QWidget* parent = nullptr);
    void SetBkColor(COLORREF color);
    void SetTextColor(COLORREF color);
    COLORREF GetBkColor() const { return m_background; }
    COLORREF GetTextColor() const { return m_text; }

private:
    void ApplyColors();

    COLORREF m_background = 0xFAFAFA;
    COLORREF m_text = 0;
};

class CColoredCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CColoredCombo(QWidget* parent = nullptr, bool editReadOnly = true);

    void SetBkColor(COLORREF color);
    void SetTextColor(COLORREF color);
    COLORREF GetBkColor() const { return m_background; }
    COLORREF GetTextColor() const { return m_text; }
    CColoredEdit* Edit() const { return m_edit; }
    // The drop-down button's rectangle: as wide as a title-bar button is high, at the right
    // (at the left in a right-to-left layout).
    QRect ButtonRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PlaceEdit();
    void ApplyColors();

    CColoredEdit* m_edit;
    COLORREF m_background = 0xFFFFFF;
    COLORREF m_text = 0;
    bool m_arrowPressed = false;
};
