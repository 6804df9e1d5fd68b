#pragma once
// A drop-down list whose items carry check boxes, opened by the editable grid over a cell. A
// click or the space bar toggles an item and leaves the list open; the closed control shows the
// checked items' texts joined by ",". Items marked exclusive ("any device", "by location") exclude
// every other item: checking one unchecks the rest, checking any other item unchecks them. Each
// item may stand for a record id; the end of the edit reports the joined text and, when the items
// carry ids, the checked ids in list order.
#include <QString>
#include <cstdint>
#include <vector>

#include "controls/cellcombobox.h"

class CCheckComboBox : public CCellComboBox {
    Q_OBJECT
public:
    CCheckComboBox(int row, int column, QWidget* parent);

    // Appends an unchecked item; the result is its index.
    int AddItem(const QString& text, uint32_t id = 0, bool exclusive = false);
    // Checks or unchecks an item and applies the exclusive items' rule; every item the rule
    // unchecks is told with checkChanged. -1 for an index outside the list.
    int SetCheck(int index, bool check);
    bool GetCheck(int index) const;
    // SetCheck on every item in order; the result is the item count.
    int SelectAll(bool check);
    // The checked items' texts joined by ",".
    QString GetText() const;
    std::vector<uint32_t> GetCheckedIds() const;

signals:
    // An item's check changed by the user or by the exclusive rule (the selection-change notice).
    void checkChanged(int index);

protected:
    void FillEditEnd(CCellEditEnd& edit) const override;
    int ExtraListWidth() const override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Toggle(int index);
    bool IsExclusive(int index) const;
    void Uncheck(int index);

    bool m_hasIds = false;
};
