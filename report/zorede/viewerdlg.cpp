/*
 * Builds the window that makes two reports, one from a device's image or a local file, the other
 * from a device's image and history, and runs both commands. The constructor settles the shell
 * first, then builds the controls, fills them in OnInitDialog and only then starts filtering keys.
 * Each command checks the address, gets its data, hands it to a report object and stops at the
 * first failure. Device reads go through ReadFromDevice, which sets m_busy while a helper thread
 * works; closeEvent and done keep the window open for that time.
 */
#include "report/zorede/viewerdlg.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <span>
#include <thread>
#include <vector>

#include "comm/tftpsocket.h"
#include "core/log.h"
#include "core/texts.h"
#include "report/historyreport.h"
#include "report/imagereport.h"
#include "report/zorede/profile.h"
#include "report/zorede/reportbutton.h"
#include "report/zorede/viewershell.h"
#include "report/zoredetext.h"

// The artwork lives in the library's resource file; the program and the tests both need it.
static void InitZoredeResources() {
    // The macro declares a function of the global namespace, so this helper must stay outside
    // Zorede. Resources linked in from a static library are not registered without such a call.
    Q_INIT_RESOURCE(zorede);
}

namespace Zorede {

namespace {

constexpr uint16_t kTftpPort = 69;
constexpr int kProgressSteps = 3;
// The bar fills in three ticks, 1.5 seconds, and is cleared by the fourth at 2 seconds.
constexpr int kProgressPeriodMs = 500;
constexpr const char* kImageFile = "image.bin";
constexpr const char* kHistoryFile = "lpHistory.bin";
constexpr const char* kEnterIpAddress = "Please enter IP address";
constexpr const char* kErrorOpeningBin = "Error opening BIN file";
// The file dialog's default extension and filter, as the viewer has always passed them.
constexpr const char* kBinDefaultExtension = "Enter Path To Bin File";
constexpr const char* kBinFilter = "BIN Files (*.bin)";
// The hover text colour of the icon buttons.
const QColor kHoverText(0, 128, 0);

// What the IP control accepts while typing: up to four dotted numbers of 0..255, any of them
// still empty.
const QRegularExpression kIpPattern(
    R"(^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?\.){0,3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?$)");

// The address an IP control holds: its four fields, an empty one read as 0.
std::string FourFields(const QString& text) {
    // Empty parts are kept, so each number stays in its place: "10..3." becomes 10.0.3.0. A short
    // text is filled up at the end: "10.1" becomes 10.1.0.0.
    QStringList fields = text.split(QLatin1Char('.'));
    while (fields.size() < 4) fields.append(QString());
    for (QString& field : fields)
        if (field.isEmpty()) field = QStringLiteral("0");
    return fields.join(QLatin1Char('.')).toStdString();
}

// Sets the Tab order of the widgets as listed; null entries are left out.
void ChainTabs(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // The last real widget is remembered across a gap, so the chain stays whole when there is
        // no About button.
        if (widget == nullptr) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    // Empty when the call fails, as it does for a path that does not fit the buffer.
    return ::getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : std::string();
}

}  // namespace

CReportViewerDlg::CReportViewerDlg(IViewerShell* shell, QWidget* parent)
    : QDialog(parent), m_shell(shell), m_readPolicy(Ravik2::TftpReadPolicy::Viewer()) {
    InitZoredeResources();
    // A shell passed in stays the caller's and must outlive the window; only the one made here is
    // owned.
    if (m_shell == nullptr) {
        m_ownShell = std::make_unique<CDesktopShell>(this);
        m_shell = m_ownShell.get();
    }
    m_progressTimer.setInterval(kProgressPeriodMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &CReportViewerDlg::OnTimer);
    BuildControls();
    OnInitDialog();
    // Installed on the application, so Enter is seen before the widget it is meant for gets it.
    qApp->installEventFilter(this);
}

CReportViewerDlg::~CReportViewerDlg() {
    // Taken out while the object is still whole, so events during the teardown no longer come
    // through it.
    qApp->removeEventFilter(this);
}

void CReportViewerDlg::BuildControls() {
    setWindowTitle(QStringLiteral("Local Proc Report"));
    setObjectName(QStringLiteral("ReportViewerDlg"));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    m_browse = new CReportButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("browse"));
    m_browse->setAccessibleName(QStringLiteral("Browse For BIN File"));
    m_close = new CReportButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("close"));
    // The two "Make Report" buttons are told apart by their reports, as their frames show.
    m_makeDefinitions = new CReportButton(QStringLiteral("Make Report"), this);
    m_makeDefinitions->setObjectName(QStringLiteral("makeDefinitions"));
    m_makeDefinitions->setAccessibleName(QStringLiteral("Make Local Proc Definitions Report"));
    m_makeHistory = new CReportButton(QStringLiteral("Make Report"), this);
    m_makeHistory->setObjectName(QStringLiteral("makeHistory"));
    m_makeHistory->setAccessibleName(QStringLiteral("Make History Report"));
    m_ipAddress = new QLineEdit(this);
    m_ipAddress->setObjectName(QStringLiteral("ipAddress"));
    // The pattern also lets unfinished addresses through, which is why GetIPAddress completes them
    // with FourFields.
    m_ipAddress->setValidator(new QRegularExpressionValidator(kIpPattern, m_ipAddress));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("path"));
    m_path->setAccessibleName(QStringLiteral("Local Path To *.BIN file"));
    m_useDevice = new QRadioButton(QStringLiteral("Use Reader's IP Address"), this);
    m_useDevice->setObjectName(QStringLiteral("useDevice"));
    m_useFile = new QRadioButton(QStringLiteral("Select  Local Path To *.BIN file"), this);
    m_useFile->setObjectName(QStringLiteral("useFile"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);

    auto* address = new QHBoxLayout;
    auto* addressLabel = new QLabel(QStringLiteral("Enter Reader IP Address:"), this);
    // The buddy link lets assistive tools name the field by its label.
    addressLabel->setBuddy(m_ipAddress);
    address->addWidget(addressLabel);
    address->addWidget(m_ipAddress, 1);

    auto* definitions = new QGroupBox(QStringLiteral("Local Proc Definitions Report"), this);
    auto* definitionsLayout = new QGridLayout(definitions);
    // Adding the radio buttons to this layout makes them children of the group box, and as
    // siblings there they exclude each other.
    definitionsLayout->addWidget(m_useDevice, 0, 0, 1, 3);
    definitionsLayout->addWidget(m_useFile, 1, 0, 1, 3);
    definitionsLayout->addWidget(m_path, 2, 0, 1, 2);
    definitionsLayout->addWidget(m_browse, 2, 2);
    definitionsLayout->addWidget(m_makeDefinitions, 3, 2);
    definitionsLayout->setColumnStretch(0, 1);

    auto* history = new QGroupBox(QStringLiteral("History Report"), this);
    auto* historyLayout = new QHBoxLayout(history);
    historyLayout->addStretch(1);
    historyLayout->addWidget(m_makeHistory);

    // The window manager's menu takes no entries of ours: the About box is opened from here.
    const QString aboutText = FromCp1252(GetResourceString(IDS_ABOUTBOX));
    auto* buttons = new QHBoxLayout;
    CReportButton* about = nullptr;
    // Without a text there is no About button; the pointer stays null and ChainTabs skips it.
    if (!aboutText.isEmpty()) {
        about = new CReportButton(aboutText, this);
        about->setObjectName(QStringLiteral("about"));
        connect(about, &QPushButton::clicked, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
        buttons->addWidget(about);
    }
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(address);
    layout->addWidget(definitions);
    layout->addWidget(history);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    // The window takes the size its contents ask for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab walks the window from top to bottom, left to right.
    ChainTabs({m_ipAddress, m_useDevice, m_useFile, m_path, m_browse, m_makeDefinitions, m_makeHistory, about,
               m_close, cancel});

    connect(m_browse, &QAbstractButton::clicked, this, &CReportViewerDlg::OnBrowse);
    connect(m_makeDefinitions, &QAbstractButton::clicked, this, &CReportViewerDlg::OnMakeDefinitionsReport);
    connect(m_makeHistory, &QAbstractButton::clicked, this, &CReportViewerDlg::OnMakeHistoryReport);
    // Close and Cancel both end in done, which does nothing while a read is running.
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

bool CReportViewerDlg::OnInitDialog() {
    m_icon = QIcon(QStringLiteral(":/zorede/zorede.png"));
    setWindowIcon(m_icon);
    // Taken once at the start, so a later change of the current directory does not move the
    // reports.
    m_reportFolder = CurrentDirectory();

    // A stored address the control could not hold is not shown.
    const QString stored = QString::fromStdString(GetProfileValue("IP"));
    // setText does not consult the validator, so the pattern is applied by hand.
    if (kIpPattern.match(stored).hasMatch()) m_ipAddress->setText(stored);
    m_useDevice->setChecked(true);
    m_progress->setRange(0, kProgressSteps);
    m_progress->setValue(0);

    struct ButtonLook {
        CReportButton* button;
        const char* icon;
        int align;
    };
    // Only buttons with artwork are listed; the About button gets its colours in the loop after
    // this one.
    const ButtonLook looks[] = {
        {m_makeDefinitions, ":/zorede/report.png", CReportButton::ST_ALIGN_HORIZ},
        {m_makeHistory, ":/zorede/report.png", CReportButton::ST_ALIGN_HORIZ},
        {m_close, ":/zorede/close.png", CReportButton::ST_ALIGN_HORIZ},
        {m_browse, ":/zorede/browse.png", CReportButton::ST_ALIGN_HORIZ_RIGHT},
    };
    for (const ButtonLook& look : looks) {
        look.button->SetIcon(QString::fromLatin1(look.icon));
        look.button->SetAlign(look.align);
    }
    for (CReportButton* button : findChildren<CReportButton*>()) {
        // The shift is relative to the palette's face colour and is cut at white: a face of (240,
        // 240, 240) rises by 15, not 30.
        button->OffsetColor(CReportButton::BTNST_COLOR_BK_IN, 30);
        button->SetColor(CReportButton::BTNST_COLOR_FG_IN, kHoverText);
        // The buttons are flat: without this they would not show that they have the focus.
        button->DrawFlatFocus(true);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Keys, closing, the About box

bool CReportViewerDlg::PreTranslateMessage(QObject* receiver, QEvent* event) const {
    // Enter is swallowed throughout this window, so it neither presses a button nor closes the
    // dialog.
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // Only this window's own widgets: message boxes and the file dialog keep their Enter.
    auto* widget = qobject_cast<QWidget*>(receiver);
    // isAncestorOf does not look across window borders, so the About box keeps its Enter although
    // it is this window's child. The window handle that gets the key first is no widget and passes
    // as well.
    return widget != nullptr && (widget == this || isAncestorOf(widget));
}

bool CReportViewerDlg::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event here; the widget does not receive it.
    if (PreTranslateMessage(watched, event)) return true;
    return QDialog::eventFilter(watched, event);
}

void CReportViewerDlg::closeEvent(QCloseEvent* event) {
    // A report command is still running: it ends first.
    if (m_busy) {
        // Ignoring the event keeps the window open; the request is not remembered for later.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CReportViewerDlg::done(int result) {
    // accept, reject and Escape all arrive here. Ending the dialog during a read could destroy it
    // while ReadFromDevice is still on the stack.
    if (!m_busy) QDialog::done(result);
}

void CReportViewerDlg::OnSysCommand(int id) {
    // The low four bits of the id are ignored, so IDM_ABOUTBOX itself must have zeros there to
    // match.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CReportAboutDlg about(this);
        about.exec();
    }
}

// ---------------------------------------------------------------------------------------------
// Address, profile, file choice

bool CReportViewerDlg::GetIPAddress(std::string& ip) {
    const QString text = m_ipAddress->text().trimmed();
    if (text.isEmpty()) {
        m_shell->ShowMessage(kEnterIpAddress);
        return false;
    }
    // Only an empty control is refused; a partly filled one is completed with zeros.
    ip = FourFields(text);
    return true;
}

std::string CReportViewerDlg::GetProfileValue(const std::string& key) const {
    return ReadProfileString(ProfilePath(), kProfileSection, key);
}

bool CReportViewerDlg::SetProfileValue(const std::string& key, const std::string& value) {
    return WriteProfileString(ProfilePath(), kProfileSection, key, value);
}

void CReportViewerDlg::OnBrowse() {
    std::string path;
    // A cancelled choice leaves the path and the radio buttons untouched.
    if (!m_shell->ChooseOpenFile(kBinDefaultExtension, kBinFilter, path)) return;
    // The shell's path is in the file system's encoding; OnMakeDefinitionsReport converts the text
    // back with encodeName.
    m_path->setText(QFile::decodeName(QByteArray::fromStdString(path)));
    // Choosing a file also makes it the source of the next definitions report.
    m_useFile->setChecked(true);
    m_useDevice->setChecked(false);
}

// ---------------------------------------------------------------------------------------------
// Progress animation: 1, 2, 3 at each tick, then back to 0 and stop.

void CReportViewerDlg::StartProgress() {
    // The bar's value is not reset, so a command started during the animation continues from where
    // it stands.
    m_progress->setRange(0, kProgressSteps);
    // The animation follows the timer, not the work, and so also runs out after a command that
    // failed early.
    m_progressTimer.start();
}

void CReportViewerDlg::OnTimer() {
    // Starting at 0, the ticks show 1, 2, 3, and the one that finds 3 clears the bar and stops the
    // timer.
    if (m_progress->value() < kProgressSteps) {
        m_progress->setValue(m_progress->value() + 1);
    } else {
        m_progress->setValue(0);
        m_progressTimer.stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Reports

bool CReportViewerDlg::ReadFromDevice(Ravik2::CTFTPClient& client, const char* name, const std::string& ip) {
    // The client is set up before the helper thread starts and read again only after the join, so
    // the two threads never use it at once.
    client.SetReadPolicy(m_readPolicy);
    client.SetSize(Ravik2::kTftpImageReadCapacity);
    // The read blocks for up to a few waits of several seconds: it runs on a helper thread
    // while this thread keeps the window painted, taking no user input until it ends.
    bool ok = false;
    QEventLoop wait;
    // Set before the thread starts and cleared after the join, so it covers the whole time the
    // thread may be using locals of this call.
    m_busy = true;
    std::thread reader([&] {
        ok = client.StartRead(name, ip.c_str(), kTftpPort);
        // The loop belongs to the window's thread, so the quit is queued to it. If the read ends
        // before exec has begun, the event waits in the queue and still ends the loop; a direct
        // quit would be lost.
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Timers and paints are still handled here, so the progress bar keeps moving.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The thread may still be finishing after the loop has quit. The join makes its write to ok
    // visible here, and destroying an unjoined thread would end the program.
    reader.join();
    m_busy = false;
    if (!ok) {
        // Logged as the client logs a datagram it refuses: what was asked of whom, and why not.
        Ravik2::Trace("CReportViewerDlg::ReadFromDevice - %s from %s %s: %s", name, ip.c_str(),
                      client.PeerRefused() ? "refused by the device" : "failed", client.GetLastError());
        m_shell->ShowDeviceMessage(client.GetLastError());
    }
    return ok;
}

void CReportViewerDlg::OnMakeDefinitionsReport() {
    StartProgress();
    std::string ip;
    // Asked for before the source is looked at, so an empty address also ends the command when a
    // file is selected.
    if (!GetIPAddress(ip)) return;

    std::vector<uint8_t> buffer;
    if (m_useDevice->isChecked()) {
        Ravik2::CWinSocketTFTPClient client;
        if (!ReadFromDevice(client, kImageFile, ip)) return;
        // Stored only after a successful read, so a mistyped address does not replace the last one
        // that worked. The completed form is kept: "10.1" is stored as 10.1.0.0.
        SetProfileValue("IP", ip);
        // Copied because the client, and its buffer with it, ends with this branch.
        buffer.assign(client.GetBuffer(), client.GetBuffer() + client.GetBytesTransferred());
    } else {
        const std::string path = QFile::encodeName(m_path->text()).toStdString();
        if (!ReadImageFile(path, buffer)) {
            m_shell->ShowMessage(kErrorOpeningBin);
            return;
        }
    }

    CImageReport report(*m_shell);
    report.SetReportFolder(m_reportFolder);
    std::string error;
    // Device and file data take the same way from here on, and nothing is written unless the image
    // loads.
    if (!report.LoadImage(buffer, error)) {
        m_shell->ShowMessage(error);
        return;
    }
    // A file that could not be written has been reported by the file layer already.
    if (!report.WriteReport(error) && !error.empty()) m_shell->ShowMessage(error);
}

void CReportViewerDlg::OnMakeHistoryReport() {
    StartProgress();
    std::string ip;
    if (!GetIPAddress(ip)) return;

    CHistoryReport history(*m_shell);
    Ravik2::CWinSocketTFTPClient imageClient;
    // Both files come from the device; the radio buttons are not consulted here.
    if (!ReadFromDevice(imageClient, kImageFile, ip)) return;
    std::string error;
    // A view into the client's buffer, not a copy, so the client may be closed only after the
    // image has been loaded.
    const std::span<const uint8_t> image(imageClient.GetBuffer(), imageClient.GetBytesTransferred());
    // The image is loaded before the history is requested, so a bad one saves the second read. The
    // loader's own error text gives way to one fixed message.
    if (!history.Image().LoadImage(image, error)) {
        m_shell->ShowMessage(kErrorParsingLocalProc);
        return;
    }
    imageClient.Close();

    // A second client gives the history its own buffer, which must live until WriteReport below
    // has returned.
    Ravik2::CWinSocketTFTPClient historyClient;
    if (!ReadFromDevice(historyClient, kHistoryFile, ip)) return;
    history.SetReportFolder(m_reportFolder);
    history.WriteReport({historyClient.GetBuffer(), historyClient.GetBytesTransferred()});
}

// ---------------------------------------------------------------------------------------------

CReportAboutDlg::CReportAboutDlg(QWidget* parent) : QDialog(parent) {
    // Called here too, so the box finds its icon even when it is made without the main window.
    InitZoredeResources();
    setWindowTitle(QStringLiteral("About Zorede"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/zorede/zorede.png")).pixmap(32, 32));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Enter presses OK here, since the main window's key filter leaves other windows alone.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(new QLabel(QStringLiteral("Zorede Version 1.0"), this), 1);
    row->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace Zorede
