#pragma once
// The rule table of an RF-reader master: six columns, at most 32 rules, column 0's tool tip shows
// the rule's display message, and a context menu tests or resets the outputs of the selected
// rules' actions on the devices.
#include "rules/ruletablebase.h"

class CListCtrlTriggers : public CRuleTableBase {
    Q_OBJECT
public:
    static constexpr int kMaxRules = 32;
    static constexpr int kFirstChildId = 1000;

    explicit CListCtrlTriggers(const PageContext& context, QWidget* parent = nullptr);

    void InitList() override;
    void ShowContextMenu(QWidget* window, int screenX, int screenY) override;
    QString GetCellToolTipText(int row, int column) override;
    void OnInPlaceListInitialChoice(int row, int column) override;

    void OnTestOutputs() { TestOutputs(true); }
    void OnResetOutputs() { TestOutputs(false); }
    // For each selected rule in row order the page hears listLabelEdited first (it stores the
    // action rows); then every action of those rules drives its outputs once per device: its
    // state and duration for a test, the opposite state and duration 0 for a reset.
    void TestOutputs(bool test);

protected:
    std::vector<int> ColumnWidths(int clientWidth) const override;
};
