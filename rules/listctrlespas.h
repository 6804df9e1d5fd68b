#pragma once
// The rule table of an ESPA master: the rule table's columns and a seventh, Pagers, whose row
// button chooses the pagers and pager groups a rule pages ("EspaPagers"). Any number of rules;
// the Device column offers the devices of every RF-reader master; device groups are made for
// the ESPA master's type; no questions about actions or display messages and no output tests.
#include "rules/ruletablebase.h"

class CListCtrlEspas : public CRuleTableBase {
    Q_OBJECT
public:
    static constexpr int kFirstChildId = 1001;

    explicit CListCtrlEspas(const PageContext& context, QWidget* parent = nullptr);

    void InitList() override;

protected:
    std::vector<int> ColumnWidths(int clientWidth) const override;
    void CreateExtraRowControls(int row) override;
    void OnExtraCellButton(int row, int column) override;
};
