#pragma once
// The pager dialog: a pager's name and number. OK checks the number (an unsigned decimal from 0
// to 10000) and stays open with the focus on the number while it is refused; the caller writes
// the store.
#include "badges/pagerform.h"
#include "controls/dialogbase.h"
#include "controls/pagecontext.h"

class QLineEdit;
class QPushButton;

class CAddPagerDlg : public CDialogBase {
    Q_OBJECT
public:
    CAddPagerDlg(const PageContext& context, QWidget* parent = nullptr);

    void SetRow(const Badges::PagerForm::Row& row);
    // The values OK accepted (the ones set before until then).
    const Badges::PagerForm::Row& GetRow() const { return m_row; }

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* NumberEdit() const { return m_number; }
    QPushButton* OkButton() const { return m_ok; }

    void accept() override;

private:
    PageContext m_context;
    Badges::PagerForm::Row m_row{"", "0"};
    QLineEdit* m_name = nullptr;
    QLineEdit* m_number = nullptr;
};
