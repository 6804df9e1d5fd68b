#pragma once
// A transparent list on a page of a sheet, over an owner-data model whose rows the page keeps.
#include <QHeaderView>
#include <QWidget>
#include <memory>
#include <vector>

#include "controls/ownerdatamodel.h"
#include "controls/transparentlist.h"

namespace ctest {

class RowsModel : public COwnerDataModel {
public:
    RowsModel() : COwnerDataModel({"Name", "Id"}) {}
    std::vector<int> states;  // the page's check states; rows past the end have none
    mutable long textRequests = 0;

protected:
    QString ItemText(int row, int column) const override {
        ++textRequests;
        return column == 0 ? QStringLiteral("Badge %1").arg(row) : QStringLiteral("%1").arg(1000 + row);
    }
    int RowState(int row) const override {
        return row < static_cast<int>(states.size()) ? states[static_cast<size_t>(row)] : -1;
    }
};

struct ListPage {
    explicit ListPage(int rows) {
        sheet = std::make_unique<QWidget>();
        sheet->resize(400, 300);
        page = new QWidget(sheet.get());
        page->setGeometry(0, 0, 400, 300);
        list = new CTransparentListCtrl(page);
        list->setGeometry(20, 30, 240, 170);
        list->SetRowHeight(20);
        list->setModel(&model);
        model.SetItemCount(rows);
        list->setColumnWidth(0, 120);
        list->setColumnWidth(1, 80);
    }
    // The middle of a row in the viewport's coordinates, at x.
    QPoint RowPoint(int row, int x = 60) const { return {x, row * 20 + 10}; }
    int HeaderHeight() const { return list->horizontalHeader()->height(); }

    RowsModel model;
    std::unique_ptr<QWidget> sheet;
    QWidget* page = nullptr;
    CTransparentListCtrl* list = nullptr;
};

}  // namespace ctest
