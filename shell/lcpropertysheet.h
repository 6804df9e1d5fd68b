#pragma once
// The program's main window: six page slots shown without tabs under the navigation panel, no
// standard buttons. It loads the store and starts device communication when it opens, saves
// and stops them when it goes, turns the devices page's new-device requests into store
// records, and is the device manager's notice sink: every notice is copied, queued to the
// user-interface thread in order, and passed to the pages concerned that have a window.
#include <QDialog>
#include <QPixmap>
#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "comm/notices.h"
#include "controls/pageinterfaces.h"
#include "controls/picture.h"

class CCache;
class CGeneralSettingsDlg;
class CNavigationDlg;
class CPropertyPage;
class CStartPage;
class QStackedWidget;
namespace Controls {
class IShellPrompter;
}
namespace RavikNG {
class CReaderManager;
}

// The store file, as the application object loads and saves it.
class IStoreFile {
public:
    virtual ~IStoreFile() = default;
    // false: the file exists but could not be read (the reason was shown).
    virtual bool LoadDatabase() = 0;
    // false: the file could not be written (the reason was shown).
    virtual bool SaveDatabase() = 0;
};

class CLCPropertySheet : public QDialog, public RavikNG::INoticeSink, public ISheet {
    Q_OBJECT
public:
    CLCPropertySheet(CCache& store, RavikNG::CReaderManager& manager, Controls::IShellPrompter& prompter,
                     IStoreFile& storeFile, QWidget* parent = nullptr);
    ~CLCPropertySheet() override;

    // Puts a page into a slot; the sheet owns it. Slots 0 and 5 hold the start and settings
    // pages from the start; an empty slot shows the background and drops its notices.
    void SetPage(int index, CPropertyPage* page);
    CPropertyPage* GetPage(int index) const { return m_pages[static_cast<size_t>(index)]; }
    CStartPage* GetStartPage() const;
    CNavigationDlg* GetNavigation() const { return m_navigation; }

    // The modal run: the initialisation, the loop, afterLoop, the destroy steps. -1 when the
    // store could not be read (nothing else ran).
    int DoModal(const std::function<void()>& afterLoop = {});
    // Log, store, first page, and device communication started on a worker thread (its start
    // pauses for the devices, seconds long, do not hold the window back); when it has started,
    // the default time frame and the login. False when the store could not be read.
    bool OnInitDialog();
    // Whether the device manager's ports are up and its devices loaded (the login is open from
    // then on); the devices' synchronisation may still go on, until IsDeviceSyncDone.
    bool IsDeviceManagerStarted() const { return m_managerStarted; }
    bool IsDeviceSyncDone() const { return m_syncDone.load(); }
    // Saves the store, detaches from the device manager (later notices are dropped) and stops
    // its threads. Runs once, and only after a successful initialisation.
    void OnDestroy();
    // Ends the modal loop with the code (without the close request).
    void EndDialog(int code);

    // Asks the page shown whether it may be left, makes the new page's window when needed and
    // shows it; false when either page refused.
    bool SetActivePage(int index);
    int GetActiveIndex() const { return m_active; }

    // The navigation panel's close button: false while the rules page shown refuses its rows;
    // otherwise the badges page's list is emptied and the program may close.
    bool OnCloseRequest();

    // ---- INoticeSink (any thread): each notice is copied and queued to this window's thread.
    void DeviceListChanged(uint32_t deviceId, uint32_t change) override;
    void DeviceReply(const std::string& text) override;
    void BadgeHeard(const RavikNG::BadgeEvent& event) override;
    void ScanResult(const RavikNG::DeviceScanResult& result) override;
    void OperationResult(uint32_t deviceId, const RavikNG::StepResult& result) override;
    void StatusText(const std::string& text) override;

    // ---- ISheet
    void OnAddNewDevice(const NewDeviceRecord& record) override;
    bool SaveDatabase() override;

    // The most notices that waited in the queue at one time.
    size_t GetMaxQueuedNotices() const { return m_maxQueued.load(); }

public slots:
    void OnLoginChanged(bool loggedIn);
    void ClosePageWindows();
    // The Apply-now command: no current user, store saved.
    void OnApplyNow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Enter and Esc do not close the sheet; only the panel's close button (EndDialog) does.
    void accept() override {}
    void reject() override {}

    template <class Handler>
    void Post(Handler handler);
    // The page of a slot when it has a window and implements the interface.
    template <class Interface>
    Interface* Live(int index) const;
    // The device manager's start has ended (on this window's thread).
    void OnManagerStarted();
    // The keyboard focus into the page shown (the start page: its login form).
    void FocusActivePage();
    // A sheet taller than its screen's available area shows its pages in a scroll area.
    void FitToScreen();

    CCache& m_store;
    RavikNG::CReaderManager& m_manager;
    Controls::IShellPrompter& m_prompter;
    IStoreFile& m_storeFile;
    CPicture m_background;
    CNavigationDlg* m_navigation = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::array<CPropertyPage*, kPageCount> m_pages{};
    std::array<QWidget*, kPageCount> m_slots{};
    int m_active = -1;
    bool m_started = false;  // the store was loaded and the manager's start begun
    bool m_managerStarted = false;
    std::thread m_startThread;
    std::atomic<bool> m_syncDone{false};  // the start thread reached every device
    bool m_destroyed = false;             // the destroy steps ran; notices are dropped
    std::atomic<size_t> m_queued{0};
    std::atomic<size_t> m_maxQueued{0};
};
