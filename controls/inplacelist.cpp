/*
 * Fills a drop-down list with fixed texts, each carrying an integer as item data, and hands the
 * current text and that integer back when the edit ends.
 */
#include "controls/inplacelist.h"

CInPlaceList::CInPlaceList(int row, int column, const QStringList& choices, const std::vector<int>* itemData,
                           int initialChoice, QWidget* parent)
    : CCellComboBox(row, column, parent) {
    setObjectName("inPlaceList");
    for (int i = 0; i < choices.size(); ++i) {
        const int data = itemData && static_cast<size_t>(i) < itemData->size() ? (*itemData)[i] : 0;
        addItem(choices[i], data);
    }
    // Without the -1 the combo box would keep its first entry chosen.
    setCurrentIndex(initialChoice >= 0 && initialChoice < count() ? initialChoice : -1);
}

void CInPlaceList::FillEditEnd(CCellEditEnd& edit) const {
    edit.text = currentText();
    if (currentIndex() >= 0) {
        bool ok = false;
        const int data = itemData(currentIndex()).toInt(&ok);
        if (ok) edit.itemData = data;
    }
}
