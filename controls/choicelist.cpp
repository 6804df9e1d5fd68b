#include "controls/choicelist.h"

#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

DialogButtons AddOkCancel(QDialog& dialog, int right, int top) {
    DialogButtons buttons;
    buttons.ok = new QPushButton(&dialog);
    buttons.ok->setObjectName(QStringLiteral("ok"));
    buttons.ok->setGeometry(right - 170, top, 80, 26);
    buttons.ok->setDefault(true);
    buttons.cancel = new QPushButton(&dialog);
    buttons.cancel->setObjectName(QStringLiteral("cancel"));
    buttons.cancel->setGeometry(right - 80, top, 80, 26);
    QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return buttons;
}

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
    const int half = list.viewport()->width() / 2;
    list.header()->resizeSection(0, half);
    list.header()->resizeSection(1, half);
}
