#pragma once
// A small modal dialog that lists every device's name and hands back the one the operator
// picks. OK with no row selected does nothing; Cancel leaves the chosen name empty.
#include <string>

#include "controls/dialogbase.h"
#include "controls/pagecontext.h"

class QPushButton;
class QTreeWidget;

class CDeviceGroupDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CDeviceGroupDlg(const PageContext& context, QWidget* parent = nullptr);

    // The chosen name (Windows-1252), empty until OK.
    const std::string& GetName() const { return m_name; }
    QTreeWidget* List() const { return m_list; }

    void accept() override;

private:
    void OnInitDialog() override;
    PageContext m_context;
    std::string m_name;
    QTreeWidget* m_list = nullptr;
};
