#pragma once
// The "Download LP" command of the rules page: it stores and checks the master's rows, builds the
// master's local-processing image and hands it to the device manager, which erases the master's
// store and writes the image by TFTP. The button is the progress display: it widens and reads
// "Building... ", "Downloading... ", then "Successful" or "Failed", and takes its plain look
// again after the reset time; a guard time ends a download that gets no result.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>

#include "comm/notices.h"

class CCache;
class CIconButton;
namespace Controls {
class IShellPrompter;
}
namespace RavikNG {
class CReaderManager;
}

// What the command asks of the page that holds the button.
class IDownloadHost {
public:
    virtual ~IDownloadHost() = default;
    virtual uint32_t CurrentMaster() const = 0;
    virtual bool SaveMasterRules(int ask) = 0;
    virtual void EnableMasterList(bool enable) = 0;
    // Repaints the sheet behind the button, enlarged by the amounts.
    virtual void RepaintControlArea(int left, int top, int right, int bottom) = 0;
};

// Builds the master's image into the folder ("" for "Image" beside the program): its path, or ""
// with the builder's text. Masters of other types build nothing.
std::string BuildLPImage(CCache& store, uint32_t master, const std::string& folder, std::string& errorText);

class CDownloadLP : public QObject {
    Q_OBJECT
public:
    enum class Look { Plain, Building, Downloading, BuildFailed, Successful, Failed, TimedOut };
    static constexpr int kResetMs = 10000;
    static constexpr int kGuardMs = 20000;
    static constexpr int kWidening = 100;

    CDownloadLP(CCache& store, RavikNG::CReaderManager& manager, Controls::IShellPrompter& prompter,
                IDownloadHost& host, QObject* parent = nullptr);

    // The button and its width as laid out (the plain look's width).
    void SetButton(CIconButton* button);
    // Test seams: the reset and guard times, the image folder.
    void SetTimes(int resetMs, int guardMs);
    void SetImageFolder(const std::string& folder) { m_folder = folder; }

    void OnDownloadLP();
    void OnDownloadResult(uint32_t deviceId, const RavikNG::StepResult& result);
    bool IsRunning() const { return m_running; }
    Look GetLook() const { return m_look; }

signals:
    void lookChanged(CDownloadLP::Look look);

private:
    void Widen();
    // The download's end: its look, log line and, on a failure with a text, the box.
    void EndWith(bool success, const std::string& text);
    void OnResetTimer();
    void OnGuardTimer();
    void SetLook(Look look);

    CCache& m_store;
    RavikNG::CReaderManager& m_manager;
    Controls::IShellPrompter& m_prompter;
    IDownloadHost& m_host;
    CIconButton* m_button = nullptr;
    int m_plainWidth = 0;
    bool m_running = false;
    uint32_t m_master = 0;  // the master of the last download started
    Look m_look = Look::Plain;
    std::string m_folder;
    QTimer m_reset;  // the plain look again
    QTimer m_guard;  // no result in time
};
