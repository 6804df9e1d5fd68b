#pragma once
// The strip of toggle cells shared by the week-day and the calendar picker: one row of cells,
// each lit (green) or dark, centred in the control, on a background that shows whether the
// control's row is selected (blue) or refused (red). A press, or the space bar on the cell that
// has the keyboard focus, tells the parent the control's notify id and the point; the parent
// decides and calls ToggleAt with that point.
#include <QString>
#include <QWidget>
#include <vector>

#include "controls/color.h"

class CPickerStrip : public QWidget {
    Q_OBJECT
public:
    // Colours of the strip (COLORREF).
    static constexpr COLORREF kNormalBack = 0xCA644F;     // RGB(79,100,202)
    static constexpr COLORREF kHighlightBack = 0xC56A31;  // RGB(49,106,197)
    static constexpr COLORREF kAlertBack = 0x0000FF;      // red
    static constexpr COLORREF kLitCell = 0x00FF00;        // green
    static constexpr COLORREF kDarkCell = 0x6B48C8;       // RGB(200,72,107)
    static constexpr COLORREF kLabelText = 0xAF801B;      // RGB(27,128,175)
    static constexpr int kCellGap = 3;

    unsigned GetNotifyId() const { return m_notifyId; }
    void SetNotifyId(unsigned id) { m_notifyId = id; }
    // The owner's looks; the alert wins over the highlight.
    void SetHighlighted(bool on);
    void SetAlert(bool on);
    bool IsAlert() const { return m_alert; }

    int CellCount() const { return static_cast<int>(m_lit.size()); }
    // Display slot j (left to right) as the strip lies in the control now.
    QRect CellRect(int slot) const;
    bool IsSlotLit(int slot) const;
    QString SlotLabel(int slot) const;
    // The first cell that holds the point (control coordinates) changes between lit and dark and
    // the control repaints; false, with nothing changed, when no cell holds the point.
    bool ToggleAt(const QPoint& point);

signals:
    // A press: the notify id and the point pressed (the centre of the focused cell for a key).
    void pressed(unsigned notifyId, const QPoint& point);

protected:
    CPickerStrip(int cells, unsigned notifyId, QWidget* parent);

    void SetSlotLit(int slot, bool lit);
    void SetSlotLabel(int slot, const QString& label);

    QSize sizeHint() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Tells assistive technology which cells are lit.
    void UpdateDescription();

    std::vector<QString> m_labels;
    std::vector<bool> m_lit;
    unsigned m_notifyId;
    bool m_highlighted = false;
    bool m_alert = false;
    int m_focusSlot = 0;
};
