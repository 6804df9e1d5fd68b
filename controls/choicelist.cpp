/*
 * Sets up the two-column list of a choice dialog in two steps: AddChoiceList creates it as a child
 * the dialog owns and deletes, and SetChoiceColumns then names and sizes its columns.
 */
#include "controls/choicelist.h"

#include <QDialog>
#include <QHeaderView>
#include <QTreeWidget>

QTreeWidget* AddChoiceList(QDialog& dialog, const QString& objectName, int width, int height) {
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName(objectName);
    list->setGeometry(10, 10, width, height);
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnCount(2);
    return list;
}

void SetChoiceColumns(QTreeWidget& list, const QString& first, const QString& second) {
    list.setHeaderLabels({first, second});
    // Measured inside the frame; an odd width loses a pixel, so 301 gives two columns of 150.
    const int half = list.viewport()->width() / 2;
    list.header()->resizeSection(0, half);
    list.header()->resizeSection(1, half);
}
