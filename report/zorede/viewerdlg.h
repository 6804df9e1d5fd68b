#pragma once
// The report viewer's one window, "Local Proc Report": a device address or an image file in,
// the definitions report and the history report out, opened in the browser. The last address
// read from successfully is kept in the viewer's ini.
//
// The report commands run to their end before the window takes the next command. Device reads
// wait for the device on a helper thread while this thread keeps painting and ticking the
// progress bar, but takes no user input.
#include <QDialog>
#include <QIcon>
#include <QTimer>
#include <memory>
#include <string>

#include "comm/tftp.h"

class QLineEdit;
class QProgressBar;
class QRadioButton;

namespace Zorede {

class CReportButton;
class IViewerShell;

class CReportViewerDlg : public QDialog {
    Q_OBJECT
public:
    // The system-menu command of the About box.
    static constexpr int IDM_ABOUTBOX = 16;
    // The ini section of the last address: the registry key's path, kept literally as the
    // section name.
    static constexpr const char* kProfileSection = "HKEY_CURRENT_USER\\Software\\Vozu";

    // Without a shell the window uses the desktop's message boxes, file dialog and browser.
    explicit CReportViewerDlg(IViewerShell* shell = nullptr, QWidget* parent = nullptr);
    ~CReportViewerDlg() override;

    // Device reads: the wait per block, the tries and their texts (the viewer's own by default).
    void SetReadPolicy(const Ravik2::TftpReadPolicy& policy) { m_readPolicy = policy; }
    // Whether the progress animation runs: its timer steps it again after the period (500 ms).
    bool IsProgressRunning() const { return m_progressTimer.isActive(); }

    // The IP control's text; false after "Please enter IP address" when it is empty.
    bool GetIPAddress(std::string& ip);
    std::string GetProfileValue(const std::string& key) const;
    bool SetProfileValue(const std::string& key, const std::string& value);
    // The folder both reports are written into: the current directory at start.
    const std::string& GetReportFolder() const { return m_reportFolder; }

public slots:
    void OnBrowse();
    void OnMakeDefinitionsReport();
    void OnMakeHistoryReport();
    // Commands 16..31 open the About box.
    void OnSysCommand(int id);
    // One step of the progress animation: the timer calls it each period while the animation
    // runs (tests step it in place of waiting).
    void OnTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();
    bool OnInitDialog();
    // Enter never closes the window nor presses a button.
    bool PreTranslateMessage(QObject* receiver, QEvent* event) const;
    void StartProgress();
    // Reads a file from the device at ip (port 69) into the client; false after the client's
    // error text has been shown.
    bool ReadFromDevice(Ravik2::CTFTPClient& client, const char* name, const std::string& ip);

    QProgressBar* m_progress = nullptr;
    CReportButton* m_browse = nullptr;
    CReportButton* m_close = nullptr;
    CReportButton* m_makeDefinitions = nullptr;
    CReportButton* m_makeHistory = nullptr;
    QLineEdit* m_ipAddress = nullptr;
    QLineEdit* m_path = nullptr;
    QIcon m_icon;
    std::string m_reportFolder;

    QRadioButton* m_useDevice = nullptr;
    QRadioButton* m_useFile = nullptr;
    QTimer m_progressTimer;
    std::unique_ptr<IViewerShell> m_ownShell;
    IViewerShell* m_shell;
    Ravik2::TftpReadPolicy m_readPolicy;
    bool m_busy = false;
};

// "About Zorede": the program icon, its name and version, and OK.
class CReportAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReportAboutDlg(QWidget* parent = nullptr);
};

}  // namespace Zorede
