#pragma once
// Changes the values of a table row the way an edit does: read the row, change it, set it back.
#include "rules/listctrloutputs.h"

namespace rulestest {

template <class Change>
void EditAction(CListCtrlOutputs& table, int row, Change change) {
    ActionRow values = table.RowValues(row);
    change(values);
    table.SetRowValues(row, values);
}

}  // namespace rulestest
