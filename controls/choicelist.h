#pragma once
// What the small choice dialogs share: a two-column list with check boxes or selection, and
// the OK and Cancel buttons in the lower right corner (OK is the default button, Cancel
// rejects; the caller connects OK).
#include <QString>

class QDialog;
class QPushButton;
class QTreeWidget;

struct DialogButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// OK and Cancel, 80 x 26 each, ending 10 pixels from the right edge at the given top.
DialogButtons AddOkCancel(QDialog& dialog, int right, int top);

// A flat two-column list at (10, 10), width x height, whose rows are selected whole.
QTreeWidget* AddChoiceList(QDialog& dialog, const QString& objectName, int width, int height);

// The column headings, each column half the list's width.
void SetChoiceColumns(QTreeWidget& list, const QString& first, const QString& second);
