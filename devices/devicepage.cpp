/*
 * Shows the stored devices in a list with command buttons below it and passes device notices on to
 * the helpers that run the long operations. OnInitDialog builds the controls, fills the model and
 * starts a timer that reads the rows again from the store. Commands take their targets from
 * SelectedIds, while replies and step results come in through the notice methods and go to the
 * synchronisation, the upgrade or the upload. m_model is null until OnInitDialog,
 * m_operationDevice ties replies to the device being synchronised, and m_addingScanned holds back
 * row updates while scanned devices are added.
 */
#include "devices/devicepage.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include "comm/message.h"
#include "comm/readermanager.h"
#include "controls/iconbutton.h"
#include "controls/iconbuttonspec.h"
#include "controls/pagecontext.h"
#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/records.h"
#include "devices/devicelistform.h"
#include "devices/devicelistmodel.h"
#include "devices/devicestext.h"
#include "devices/iconbuttons.h"
#include "devices/ipnetworkscan.h"

using namespace Devices;

namespace {

constexpr COLORREF kPageBlue = MakeColorRef(0, 0, 255);
constexpr COLORREF kPageRed = MakeColorRef(255, 0, 0);
// The key of the "System" record that remembers the device last selected in the list.
constexpr char kLastSelectedDevice[] = "LastSelectedDevice";

const QRect kListRect(14, 14, 772, 404);
constexpr int kTypeIconSize = 18;

// The first column: the type's icon in front of the list's own drawing of the name.
class CDeviceIconDelegate : public QStyledItemDelegate {
public:
    CDeviceIconDelegate(CTransparentListCtrl* list, QAbstractItemDelegate* text)
        : QStyledItemDelegate(list), m_list(list), m_text(text) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The strip is 24 pixels wide: the 18 of the icon and 3 on each side. The wrapped delegate
        // draws only to the right of it, so the selection colour has to be filled in here.
        const QRect strip(option.rect.left(), option.rect.top(), kTypeIconSize + 6, option.rect.height());
        if (option.state & QStyle::State_Selected)
            painter->fillRect(strip, ToQColor(m_list->SelectionColor()));
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(painter, QRect(strip.left() + 3, strip.center().y() - kTypeIconSize / 2, kTypeIconSize,
                                  kTypeIconSize));
        QStyleOptionViewItem rest = option;
        // The text starts in the first pixel after the strip, since QRect::right() is the last
        // column inside it.
        rest.rect.setLeft(strip.right() + 1);
        m_text->paint(painter, rest, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return m_text->sizeHint(option, index);
    }

private:
    CTransparentListCtrl* m_list;
    QAbstractItemDelegate* m_text;
};

}  // namespace

CDevicePage::CDevicePage(const PageContext& context, QWidget* parent)
    : CPropertyPage(parent),
      m_context(context),
      m_sync(new CSynchronize(context, this)),
      m_upgrade(new CFirmwareUpgrade(context, this)),
      m_upload(new CImageUpload(context, this)),
      m_rulesCopy(new CRulesCopy(context, this)) {
    setObjectName(QStringLiteral("devicesPage"));
    setAccessibleName(ResText(IDS_DEVICES_PAGE));
    // A named child, so a test can find the wait and end it when it chooses.
    m_refreshTimer.setParent(this);
    // The timer is a member as well as a child. Members are destroyed before the QWidget base, so
    // it has left the child list by the time Qt deletes the children.
    m_refreshTimer.setObjectName(QStringLiteral("refreshTimer"));
    // Each round starts the next one only after its refresh is done, so refreshes cannot pile up.
    // RunScan uses the same timer for its earlier refresh: starting it again replaces the wait
    // under way.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        RefreshRows();
        m_refreshTimer.start(m_timing.refreshMs);
    });
}

CDevicePage::~CDevicePage() = default;

void CDevicePage::SetTiming(const DevicePageTiming& timing) {
    // The refresh interval is read when the timer is next started; a wait already running keeps
    // its old length.
    m_timing = timing;
    m_sync->SetTiming(timing.syncWaitMs, timing.syncShowMs);
    m_upgrade->SetGuardTime(timing.firmwareGuardMs);
    m_upload->SetWizardDelay(timing.wizardDelayMs);
}

bool CDevicePage::eventFilter(QObject* watched, QEvent* event) {
    // Without the report a screen reader keeps naming the list's current cell as focused.
    if (event->type() == QEvent::FocusIn && qobject_cast<CIconButton*>(watched)) {
        QAccessibleEvent focus(watched, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    return CPropertyPage::eventFilter(watched, event);
}

bool CDevicePage::OnInitDialog() {
    // The list comes first because FillDeviceList writes into the model made there, and the timer
    // comes last because its refresh reads that model.
    CreateList();
    CreateButtons();
    FillDeviceList();
    ConnectTransfers();
    m_refreshTimer.start(m_timing.refreshMs);
    return true;
}

void CDevicePage::CreateList() {
    m_model = new CDeviceListModel(this);
    m_list = new CTransparentListCtrl(this);
    m_list->setObjectName(QStringLiteral("deviceList"));
    m_list->setAccessibleName(ResText(IDS_DEVICES_PAGE));
    m_list->setModel(m_model);
    m_list->setGeometry(kListRect);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->SetNotifyParent(true, this);
    m_list->SetRowHeight(30);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list's own delegate is fetched before the column gets the new one and goes on drawing
    // the text. Qt does not take ownership of a column delegate; the list owns this one as its
    // parent.
    m_list->setItemDelegateForColumn(0, new CDeviceIconDelegate(m_list, m_list->itemDelegate()));
    // A quarter of the list's inner width (the list is not laid out yet).
    const int w = (kListRect.width() - 2 * m_list->frameWidth()) / 4;
    // The offsets add up to -15, so the columns stay a little narrower than the list. With a frame
    // of 1 pixel w is 192 and the widths are 242, 162, 157 and 192.
    const int widths[] = {w + 50, w - 30, w - 35, w};
    for (int column = 0; column < 4; ++column) m_list->setColumnWidth(column, widths[column]);
    connect(m_list, &CTransparentListCtrl::TListItemChanged, this, &CDevicePage::OnListItemChanged);
    connect(m_list, &CTransparentListCtrl::ListKeyDown, this, [this](int key) {
        if (key == Qt::Key_Delete) OnDelete();
    });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) OnDeviceInfo();
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, &CDevicePage::OnContextMenu);
}

// The page's ten caption buttons in two rows of five, Tab walking them in this order.
void CDevicePage::CreateButtons() {
    // Each entry ties a button member to its text, object name and command, so the loop below can
    // create, connect and store the buttons alike.
    struct Button {
        CIconButton* CDevicePage::*member;
        int textId;
        const char* name;
        void (CDevicePage::*command)();
    };
    const Button buttons[] = {
        {&CDevicePage::m_networkScanButton, IDS_NETWORK_SCAN, "networkScan", &CDevicePage::OnNetworkScan},
        {&CDevicePage::m_deleteButton, IDS_DELETE, "delete", &CDevicePage::OnDelete},
        {&CDevicePage::m_synchronizeButton, IDS_SYNCHRONIZE_BUTTON, "synchronize",
         &CDevicePage::OnSynchronize},
        {&CDevicePage::m_deviceInfoButton, IDS_DEVICE_INFO, "deviceInfo", &CDevicePage::OnDeviceInfo},
        {&CDevicePage::m_addLFButton, IDS_ADD_STANDALONE_LF, "addStandaloneLF",
         &CDevicePage::OnAddStandaloneLF},
        {&CDevicePage::m_tamperButton, IDS_TAMPER_IDENTIFY, "tamperIdentify", &CDevicePage::OnTamperIdentify},
        {&CDevicePage::m_upgradeButton, IDS_UPGRADE, "upgrade", &CDevicePage::OnUpgrade},
        {&CDevicePage::m_uploadButton, IDS_UPLOAD_LP, "uploadLP", &CDevicePage::OnUploadLP},
        {&CDevicePage::m_importButton, IDS_IMPORT_LP, "importLP", &CDevicePage::OnImportLP},
        {&CDevicePage::m_exportButton, IDS_EXPORT_LP, "exportLP", &CDevicePage::OnExportLP}};
    // Blue captions on the button face, red edges; Tab reaches them, Enter and Space press them.
    Controls::IconButtonLook look;
    look.paint = [](CIconButton& button) {
        button.SetTextColor(kPageBlue);
        button.SetSecondFaceColor(kPageBlue);
        button.SetFaceColors(ToColorRef(QApplication::palette().color(QPalette::Button)), kPageRed, kPageRed);
    };
    look.clickOnKeys = true;
    look.caption = true;
    int place = 0;
    for (const Button& b : buttons) {
        // Steps of 156 and 52 leave gaps of 8 pixels. The button at place 7 is the third in the
        // second row, at x = 14 + 2 * 156 = 326 and y = 428 + 52 = 480; the fifth column ends at
        // 786, level with the list's right edge.
        const QRect rect(14 + (place % 5) * 156, 428 + (place / 5) * 52, 148, 44);
        ++place;
        CIconButton* button = Controls::MakeIconButton(this, look, {{}, rect, 0, b.name, ResText(b.textId)});
        // Sends the button's focus events through eventFilter, which reports them to screen
        // readers.
        button->installEventFilter(this);
        connect(button, &CIconButton::clicked, this, b.command);
        this->*b.member = button;
    }
}

bool CDevicePage::OnSetActive() {
    update();
    return true;
}

// ---- The list

void CDevicePage::FillDeviceList() {
    std::vector<DeviceRow> rows;
    for (const uint32_t id : FillOrder(m_context.store)) rows.push_back(ReadDeviceRow(m_context.store, id));
    // Replacing all rows resets the model, and that clears the selection; use AddDeviceRow where
    // the selection has to survive.
    m_model->SetRows(std::move(rows));
}

void CDevicePage::AddDeviceRow(uint32_t id) {
    m_model->AddOrUpdate(ReadDeviceRow(m_context.store, id));
}

void CDevicePage::RefreshRows() {
    // Every id comes from the list itself, so AddOrUpdate overwrites the row in place: the row
    // count holds still during the loop and the selection is kept. Devices that are not listed are
    // not added here.
    for (int row = 0; row < m_model->rowCount(); ++row) AddDeviceRow(m_model->Row(row).id);
}

std::vector<uint32_t> CDevicePage::SelectedIds() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) rows.push_back(index.row());
    // Qt returns the selected rows in no promised order, so they are sorted into list order:
    // picking row 5 and then row 2 gives the id of row 2 first. The result holds ids and not row
    // numbers, so OnDelete can go on using it while rows are being removed.
    std::sort(rows.begin(), rows.end());
    std::vector<uint32_t> ids;
    for (const int row : rows) ids.push_back(m_model->Row(row).id);
    return ids;
}

void CDevicePage::OnListItemChanged(int row, bool selected) {
    // Deselecting is ignored, so clearing the selection does not erase the remembered device.
    if (!selected || row < 0 || row >= m_model->rowCount()) return;
    m_context.store.SetULong(Ravik2::kSystemRecordId, kLastSelectedDevice, m_model->Row(row).id);
}

QString CDevicePage::SyncLabel() const {
    // Gives an empty text until CreateButtons has made the button.
    return m_synchronizeButton ? m_synchronizeButton->text() : QString();
}

void CDevicePage::PaintSync(CSynchronize::State state) {
    const CSynchronize::Label label = CSynchronize::LabelOf(state);
    // Uses the button without a null test, so it may run only after CreateButtons.
    m_synchronizeButton->SetTextColor(label.failed ? kPageRed : kPageBlue);
    SetIconButtonText(m_synchronizeButton, ResText(label.textId));
}

// ---- Notices

void CDevicePage::OnDeviceListChanged(uint32_t deviceId, uint32_t change) {
    // Only additions are handled here, and nothing is done before the list exists.
    if (change != RavikNG::kDeviceAdded || !m_model) return;
    std::string type;
    m_context.store.GetProgramId(type, deviceId);
    if (!m_context.store.IsDeviceType(type)) return;
    // While scanned devices are being added the row is left out, because AddScannedDevices fills
    // the whole list at the end. CreateDevice below is still called for each device, since that
    // fill only reads the store.
    if (!m_addingScanned) AddDeviceRow(deviceId);
    m_context.manager.CreateDevice(deviceId, 1);
    if (!m_addingScanned) m_list->viewport()->update();
}

void CDevicePage::ForwardScanResult(const RavikNG::DeviceScanResult& result) {
    // The scan dialog lives on the stack of RunScan, which clears this pointer when the dialog
    // closes; reports that arrive at other times are dropped.
    if (m_scan) m_scan->OnDeviceReport(result);
}

void CDevicePage::OnDeviceReply(const std::string& text) {
    // OnSynchronize sets the device the reply has to match, so answers from other devices do not
    // move the synchronisation on.
    if (Devices::IsParamsReplyOf(m_context.store, m_operationDevice, text)) m_sync->OnReply();
}

void CDevicePage::OnOperationResult(uint32_t deviceId, const RavikNG::StepResult& result) {
    if (!m_model) return;
    if (result.step == RavikNG::kStepFirmware) m_upgrade->OnResult(deviceId, result);
    if (result.step == RavikNG::kStepImageRead) {
        // The upgrade's busy state is cleared before the upload sees the result, whatever that
        // result is.
        m_upgrade->ClearBusy();
        m_upload->OnResult(deviceId, result);
    }
    // This comes before the row lookup, so the synchronisation learns that its operation ended
    // with result 0 even when the device is not in the list.
    if (result.ended && result.result == 0 && deviceId == m_operationDevice) m_sync->OnEnded();
    const int row = m_model->FindDeviceRow(deviceId);
    // Result 0 needs nothing more for a listed device. For an unlisted one it falls through, but
    // both tests below ask for result 1, so nothing happens there either.
    if (row >= 0 && result.result == 0) return;
    if (result.step == RavikNG::kStepAddress && result.result == 1) {
        // Reads the row again after the address step, but does not add a device that is missing
        // from the list.
        if (row >= 0) AddDeviceRow(deviceId);
        return;
    }
    if (result.step == RavikNG::kStepParametersRead && result.result == 1 && row >= 0) {
        // The time is stored as text in the short format of the current locale, so it suits
        // display and not comparing or sorting.
        const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
        std::string text;
        FromQ(now, text);
        m_context.store.SetString(deviceId, Ravik2::Key::LastSync, text);
    }
}
