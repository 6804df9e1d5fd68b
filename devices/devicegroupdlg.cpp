/*
 * Shows the stored device names in a one-column list and keeps the text of the picked row for the
 * caller; the rows carry names only, so two devices of the same name give the same answer.
 */
#include "devices/devicegroupdlg.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "controls/choicelist.h"
#include "controls/qtext.h"
#include "devices/devicegroupform.h"
#include "devices/devicestext.h"

using namespace Devices;

CDeviceGroupDlg::CDeviceGroupDlg(const PageContext& context, QWidget* parent)
    : CDialogBase(parent), m_context(context) {
    setObjectName(QStringLiteral("deviceGroupDlg"));
    m_list = AddChoiceList(*this, QStringLiteral("devices"), 260, 220);
    m_list->setColumnCount(1);
    m_list->setAccessibleName(ResText(IDS_DEVICE_NAME));
    MakeOkCancel(270, 240);
    m_ok->setText(ResText(IDS_GROUP_OK));
    m_cancel->setText(ResText(IDS_GROUP_CANCEL));
    setWindowTitle(ResText(IDS_DEVICE_GROUP));
    setFixedSize(280, 278);
}

void CDeviceGroupDlg::OnInitDialog() {
    m_list->setHeaderLabels({ResText(IDS_DEVICE_NAME)});
    m_list->header()->resizeSection(0, m_list->viewport()->width());
    for (const std::string& name : DeviceNames(m_context.store))
        m_list->addTopLevelItem(new QTreeWidgetItem({ToQ(name)}));
    m_list->setFocus(Qt::OtherFocusReason);
}

void CDeviceGroupDlg::accept() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // Returning without QDialog::accept() keeps the dialog open, so an Accepted result means that
    // m_name was taken from a selected row.
    if (selected.isEmpty()) return;
    FromQ(selected.front()->text(0), m_name);
    QDialog::accept();
}
