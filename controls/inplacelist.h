#pragma once
// The single-choice list that the editable grid opens over a cell: a drop-down list of fixed
// texts. It reports its current text and the chosen entry's item data (-1 when none is
// chosen) when its edit ends (see CCellComboBox).
#include <QStringList>
#include <vector>

#include "controls/cellcombobox.h"

class CInPlaceList : public CCellComboBox {
    Q_OBJECT
public:
    // itemData, when given, holds one value per choice; choices beyond its end get 0.
    // initialChoice is the index selected at first, -1 for none.
    CInPlaceList(int row, int column, const QStringList& choices, const std::vector<int>* itemData,
                 int initialChoice, QWidget* parent);

protected:
    void FillEditEnd(CCellEditEnd& edit) const override;
};
