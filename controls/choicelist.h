#pragma once
// What the small choice dialogs share: a two-column list with check boxes or selection.
#include <QString>

class QDialog;
class QTreeWidget;

// A flat two-column list at (10, 10), width x height, whose rows are selected whole.
QTreeWidget* AddChoiceList(QDialog& dialog, const QString& objectName, int width, int height);

// The column headings, each column half the list's width.
void SetChoiceColumns(QTreeWidget& list, const QString& first, const QString& second);
