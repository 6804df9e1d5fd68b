#include "controls/selectdevicesdlg.h"

#include <QIcon>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "controls/choicelist.h"
#include "controls/controlstext.h"
#include "controls/dialogart.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/records.h"

namespace {

constexpr int kImageSize = 18;

}  // namespace

CSelectDevicesDlg::CSelectDevicesDlg(CCache& store, QWidget* parent) : CDialogBase(parent), m_store(store) {
    setObjectName(QStringLiteral("selectDevicesDlg"));
    setWindowTitle(QStringLiteral("Select Devices"));
    m_list = AddChoiceList(*this, QStringLiteral("deviceList"), 380, 240);
    m_list->setIconSize(QSize(kImageSize, kImageSize));
    m_list->setAccessibleName(windowTitle());
    MakeOkCancel(390, 262);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CSelectDevicesDlg::OnListDoubleClick);
    setFixedSize(400, 298);
}

void CSelectDevicesDlg::OnInitDialog() {
    m_cancel->setText(ResText(Controls::IDS_DIALOG_CANCEL));
    m_ok->setText(ResText(Controls::IDS_DIALOG_OK));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    SetChoiceColumns(*m_list, ResText(Controls::IDS_DEVICES_DEVICE_NAME),
                     ResText(Controls::IDS_DEVICES_NEURON));

    for (const std::string& type : m_deviceTypes) {
        // A type without an icon of its own shows none here.
        const unsigned art = DeviceTypeArt(type);
        const QIcon icon = art != 0 ? QIcon(DialogArtPath(art)) : QIcon();
        CDWordArray ids;
        m_store.GetIdsOfType(type, ids);
        for (uint32_t id : ids) {
            if (std::find(m_excludedIds.begin(), m_excludedIds.end(), id) != m_excludedIds.end()) continue;
            std::string name, neuron;
            m_store.GetRecordName(name, id);
            m_store.GetNeuron(neuron, id);
            auto* item = new QTreeWidgetItem({ToQ(name), ToQ(neuron)});
            item->setIcon(0, icon);
            item->setData(0, Qt::UserRole, QVariant::fromValue<uint>(id));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                           (m_checkBoxMode ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
            if (m_checkBoxMode) item->setCheckState(0, Qt::Unchecked);
            // Every row goes to the top.
            m_list->insertTopLevelItem(0, item);
        }
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    m_list->setFocus(Qt::OtherFocusReason);
}

void CSelectDevicesDlg::accept() {
    m_chosenIds.clear();
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        const uint32_t id = item->data(0, Qt::UserRole).toUInt();
        if (m_checkBoxMode ? item->checkState(0) == Qt::Checked : (item->isSelected() && id != 0))
            m_chosenIds.push_back(id);
    }
    QDialog::accept();
}

void CSelectDevicesDlg::OnListDoubleClick(QTreeWidgetItem*) {
    if (!m_checkBoxMode) accept();
}
