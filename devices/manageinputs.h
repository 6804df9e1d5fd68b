#pragma once
// The modal dialog in which the operator names a device's inputs: one row per input, renamed
// by a double-click through a one-field prompt; a name in use gets '*' appended until it is
// unique. OK writes every row's name to the record, Cancel nothing.
#include <cstdint>

#include "controls/dialogbase.h"
#include "controls/pagecontext.h"
#include "devices/inputnamesform.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CManageInputs : public CDialogBase {
    Q_OBJECT
public:
    CManageInputs(const PageContext& context, uint32_t recordId, QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    // Renames the row as a double-click on it does.
    void OnRenameInput(int row);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog() override;
    PageContext m_context;
    uint32_t m_id;
    Devices::CManageInputsForm m_form;
    Devices::InputRows m_rows;
    QTreeWidget* m_list = nullptr;
};
