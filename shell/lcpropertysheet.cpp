#include "shell/lcpropertysheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWindow>
#include <algorithm>

#include "comm/readermanager.h"
#include "controls/propertypage.h"
#include "controls/resources.h"
#include "core/cache.h"
#include "core/files.h"
#include "core/log.h"
#include "core/tracefold.h"
#include "shell/closetransfer.h"
#include "shell/generalsettingsdlg.h"
#include "shell/navigationdlg.h"
#include "shell/newdevice.h"
#include "shell/pagebutton.h"
#include "shell/shellart.h"
#include "shell/startpage.h"

namespace {

constexpr int kWidth = CPropertyPage::kPageSize.width();
constexpr int kPageHeight = CPropertyPage::kPageSize.height();
constexpr unsigned kWindowIcon = 128;
constexpr unsigned kSheetPicture = 189;

}  // namespace

CLCPropertySheet::CLCPropertySheet(CCache& store, RavikNG::CReaderManager& manager,
                                   Controls::IShellPrompter& prompter, IStoreFile& storeFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint),
      m_store(store),
      m_manager(manager),
      m_prompter(prompter),
      m_storeFile(storeFile),
      m_background(prompter) {
    RegisterShellArt();
    setObjectName(QStringLiteral("mainSheet"));
    setWindowTitle(QStringLiteral("Vava Programmer"));
    setFixedSize(kWidth, CNavigationDlg::kHeight + kPageHeight);
    m_navigation =
        new CNavigationDlg(*this, store, prompter, Ravik2::GetFilePath("Vava Programmer.ini"), this);
    m_navigation->setGeometry(0, 0, kWidth, CNavigationDlg::kHeight);
    m_stack = new QStackedWidget(this);
    m_stack->setGeometry(0, CNavigationDlg::kHeight, kWidth, kPageHeight);
    for (int index = 0; index < kPageCount; ++index) {
        // An empty slot: a page without a window; the sheet's picture shows through.
        m_slots[static_cast<size_t>(index)] = new QWidget(m_stack);
        m_stack->addWidget(m_slots[static_cast<size_t>(index)]);
    }
    SetPage(kStartPageIndex, new CStartPage(store, prompter));
    SetPage(kSettingsPageIndex, new CGeneralSettingsDlg(store, manager, prompter));
    FitToScreen();
}

void CLCPropertySheet::FitToScreen() {
    const QScreen* shown = screen();
    if (shown == nullptr) return;
    const int room = shown->availableGeometry().height();
    if (height() <= room || room <= CNavigationDlg::kHeight) return;
    // Taller than the screen: the pages scroll under the panel, so every control stays reachable.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setGeometry(0, CNavigationDlg::kHeight, kWidth, room - CNavigationDlg::kHeight);
    scroll->setWidget(m_stack);
    m_stack->setAutoFillBackground(false);  // the sheet's picture shows through, as without
    setFixedSize(kWidth, room);
}

CLCPropertySheet::~CLCPropertySheet() {
    OnDestroy();
}

void CLCPropertySheet::SetPage(int index, CPropertyPage* page) {
    if (index < 0 || index >= kPageCount) return;
    QWidget* old = m_slots[static_cast<size_t>(index)];
    QWidget* slot = page ? static_cast<QWidget*>(page) : new QWidget;
    m_stack->removeWidget(old);
    m_stack->insertWidget(index, slot);
    delete old;
    m_slots[static_cast<size_t>(index)] = slot;
    m_pages[static_cast<size_t>(index)] = page;
    if (page) page->SetSheet(this);
    if (auto* start = qobject_cast<CStartPage*>(page))
        connect(start, &CStartPage::LoginChanged, this, &CLCPropertySheet::OnLoginChanged);
    if (index == m_active) m_stack->setCurrentIndex(index);
}

CStartPage* CLCPropertySheet::GetStartPage() const {
    return qobject_cast<CStartPage*>(m_pages[kStartPageIndex]);
}

int CLCPropertySheet::DoModal(const std::function<void()>& afterLoop) {
    if (!OnInitDialog()) return -1;
    const int result = exec();
    if (afterLoop) afterLoop();
    OnDestroy();
    return result;
}

bool CLCPropertySheet::OnInitDialog() {
    setWindowIcon(QIcon(ResourcePath("icon", kWindowIcon)));
    m_background.LoadFromResource(kSheetPicture, "IMAGE");
    AppLog().Open(Ravik2::GetFilePath("LPLogs/LP.log"), 10);
    if (!m_storeFile.LoadDatabase()) return false;
    SetActivePage(kStartPageIndex);
    if (CStartPage* start = GetStartPage()) start->EnableLogin(false);
    m_started = true;
    m_startThread = std::thread([this] {
        // The login opens once the ports are up and the device objects exist; each device's
        // synchronisation goes on behind it, its states arriving as notices.
        m_manager.StartCommunication(this);
        QMetaObject::invokeMethod(
            this, [this] { OnManagerStarted(); }, Qt::QueuedConnection);
        m_manager.SynchronizeDevices();
        m_syncDone = true;
    });
    return true;
}

void CLCPropertySheet::OnManagerStarted() {
    if (m_destroyed || m_managerStarted) return;
    m_managerStarted = true;
    m_store.CreateDefaultTimeZone();
    if (CStartPage* start = GetStartPage()) start->EnableLogin(true);
    Ravik2::Trace("CLCPropertySheet -- device communication started; the login is open");
}

void CLCPropertySheet::OnDestroy() {
    if (!m_started || m_destroyed) return;
    m_destroyed = true;
    // A start still under way ends at its next pause.
    m_manager.CancelStart();
    if (m_startThread.joinable()) m_startThread.join();
    m_storeFile.SaveDatabase();
    m_manager.SetNotifyWindow(nullptr);
    m_manager.StopThreads();
    Ravik2::FlushTraceFolds();
}

void CLCPropertySheet::EndDialog(int code) {
    QDialog::done(code);
}

bool CLCPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= kPageCount) return false;
    if (index == m_active) return true;
    if (m_active >= 0) {
        CPropertyPage* current = m_pages[static_cast<size_t>(m_active)];
        if (current && current->HasWindow() && !current->OnKillActive()) return false;
    }
    if (CPropertyPage* next = m_pages[static_cast<size_t>(index)]) {
        if (!next->CreatePageWindow() || !next->OnSetActive()) return false;
    }
    m_stack->setCurrentIndex(index);
    m_active = index;
    if (m_navigation) m_navigation->MarkShownPage(index);
    FocusActivePage();
    return true;
}

void CLCPropertySheet::FocusActivePage() {
    QWidget* page = m_stack->currentWidget();
    QWidget* focus = QApplication::focusWidget();
    if (page == nullptr) return;
    if (auto* start = qobject_cast<CStartPage*>(page)) return start->FocusLoginForm();
    // The stack hands the focus to a page that takes none (an empty slot) as a last resort.
    // (isAncestorOf holds for the page itself.)
    if (focus && page->isAncestorOf(focus) && (focus != page || page->focusPolicy() != Qt::NoFocus)) return;
    // The page's first control that takes Tab, else the page's own button on the panel, so that
    // no key goes to the panel's close button by chance.
    for (QWidget* next = page->nextInFocusChain(); next != page && page->isAncestorOf(next);
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(page)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (m_navigation && m_navigation->PageButton(m_active)) m_navigation->PageButton(m_active)->setFocus();
}

bool CLCPropertySheet::OnCloseRequest() {
    if (!ConfirmCloseDuringTransfer(m_store, m_manager, m_prompter)) return false;
    if (m_active == kRulesPageIndex)
        if (auto* rules = Live<IRulesPage>(kRulesPageIndex); rules && !rules->SaveMasterRules(0))
            return false;
    if (auto* badges = Live<IBadgesPage>(kBadgesPageIndex)) badges->ClearBadges();
    return true;
}

void CLCPropertySheet::OnApplyNow() {
    m_store.SetString(Ravik2::kSystemRecordId, Ravik2::Key::CurrentUser, "");
    SaveDatabase();
}

void CLCPropertySheet::OnLoginChanged(bool loggedIn) {
    if (m_navigation) m_navigation->UpdateButtons(loggedIn);
    if (!loggedIn) ClosePageWindows();
}

// Nothing may be changed for a user who is gone: the windows the pages opened (the modeless
// enrolment dialog above all) close as their own Close does.
void CLCPropertySheet::ClosePageWindows() {
    const auto openedByPage = [this](const QWidget* window) {
        for (const QWidget* owner = window->parentWidget(); owner; owner = owner->parentWidget())
            if (std::find(m_pages.begin(), m_pages.end(), owner) != m_pages.end()) return true;
        return false;
    };
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow() && openedByPage(window)) window->close();
}

// ---- notices

template <class Handler>
void CLCPropertySheet::Post(Handler handler) {
    const size_t queued = ++m_queued;
    size_t highest = m_maxQueued.load();
    while (queued > highest && !m_maxQueued.compare_exchange_weak(highest, queued)) {
    }
    QMetaObject::invokeMethod(
        this,
        [this, handler = std::move(handler)] {
            --m_queued;
            if (!m_destroyed) handler();
        },
        Qt::QueuedConnection);
}

template <class Interface>
Interface* CLCPropertySheet::Live(int index) const {
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    return page && page->HasWindow() ? dynamic_cast<Interface*>(page) : nullptr;
}

void CLCPropertySheet::DeviceListChanged(uint32_t deviceId, uint32_t change) {
    Post([this, deviceId, change] {
        for (int index : {kDevicesPageIndex, kRulesPageIndex, kBadgesPageIndex})
            if (auto* page = Live<IDeviceListPage>(index)) page->OnDeviceListChanged(deviceId, change);
    });
}

void CLCPropertySheet::DeviceReply(const std::string& text) {
    Post([this, text] {
        if (auto* devices = Live<IDevicesPage>(kDevicesPageIndex)) devices->OnDeviceReply(text);
    });
}

void CLCPropertySheet::BadgeHeard(const RavikNG::BadgeEvent& event) {
    Post([this, event] {
        // A badge heard is enrolled or marked seen: a change the device caused.
        const CCache::DeviceChangeScope deviceChanges;
        if (auto* badges = Live<IBadgesPage>(kBadgesPageIndex)) badges->AddHeardBadge(event);
        if (auto* rules = Live<IRulesPage>(kRulesPageIndex)) rules->UpdateListItem(event);
    });
}

void CLCPropertySheet::ScanResult(const RavikNG::DeviceScanResult& result) {
    Post([this, result] {
        if (auto* devices = Live<IDevicesPage>(kDevicesPageIndex)) devices->ForwardScanResult(result);
    });
}

void CLCPropertySheet::OperationResult(uint32_t deviceId, const RavikNG::StepResult& result) {
    Post([this, deviceId, result] {
        if (auto* devices = Live<IDevicesPage>(kDevicesPageIndex))
            devices->OnOperationResult(deviceId, result);
        if (auto* rules = Live<IRulesPage>(kRulesPageIndex)) rules->OnDownloadResult(deviceId, result);
    });
}

void CLCPropertySheet::StatusText(const std::string& text) {
    Post([this, text] {
        CStartPage* start = GetStartPage();
        if (start && start->HasWindow()) start->SetStatusText(text);
    });
}

// ---- ISheet

void CLCPropertySheet::OnAddNewDevice(const NewDeviceRecord& record) {
    AddNewDevice(m_store, m_manager, record, [this](uint32_t id, bool rulesPage) {
        if (auto* devices = Live<IDeviceListPage>(kDevicesPageIndex))
            devices->OnDeviceListChanged(id, RavikNG::kDeviceAdded);
        if (rulesPage)
            if (auto* rules = Live<IDeviceListPage>(kRulesPageIndex))
                rules->OnDeviceListChanged(id, RavikNG::kDeviceAdded);
    });
}

bool CLCPropertySheet::SaveDatabase() {
    return m_storeFile.SaveDatabase();
}

// ---- window

void CLCPropertySheet::closeEvent(QCloseEvent* event) {
    // A window-manager close (Alt+F4) does nothing; the panel's close button ends the program.
    event->ignore();
}

void CLCPropertySheet::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && windowHandle()) windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}

void CLCPropertySheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_background.Show(&painter, 0, 0, width(), height());
}
