#pragma once
// The pagers page (slot 2 of the main sheet, and the pager chooser of the ESPA rules): the pager
// groups and the pagers of the chosen group, the group commands, adding, changing, finding,
// grouping and deleting pagers. A number another record holds is reported with its holder.
#include "badges/groupedlistpage.h"

class CPagerPage : public CGroupedListPage {
    Q_OBJECT
public:
    explicit CPagerPage(const PageContext& context, QWidget* parent = nullptr);

    void OnAddRecords() override;
    void OnRecordParameters() override;

protected:
    QString CellText(uint32_t record, int column) const override;

private:
    // Runs the pager dialog on the row (pager 0: a new one) and saves it; false on Cancel.
    bool RunDialog(uint32_t pager);
};
