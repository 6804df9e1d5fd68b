#pragma once
// A small modal dialog that lists every device's name and hands back the one the operator
// picks. OK with no row selected does nothing; Cancel leaves the chosen name empty.
#include <QDialog>
#include <string>

#include "controls/pagecontext.h"

class QPushButton;
class QTreeWidget;

class CDeviceGroupDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDeviceGroupDlg(const PageContext& context, QWidget* parent = nullptr);

    // The chosen name (Windows-1252), empty until OK.
    const std::string& GetName() const { return m_name; }
    QTreeWidget* List() const { return m_list; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    PageContext m_context;
    std::string m_name;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_initialised = false;
};
