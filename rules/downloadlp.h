#pragma once
// The "Download LP" command of the rules page: it builds the local-processing image of a master
// whose rows the page has stored and hands it to the device manager, which erases the master's
// store and writes the image by TFTP. The command keeps its state and signals each change; the
// page paints the state on its button ("Building... ", "Downloading... ", "Successful", ...).
//
//            Start(master)
//   Plain ---------------> Building --image built--> Downloading --result, success--> Successful
//     ^                       |                          |  \------result, failure--> Failed
//     |                       | no image                 |   (no address: Failed at once)
//     |                       v                          \--guard time, no result--> TimedOut
//     |                  BuildFailed
//     |                                                  (a result after the guard still counts:
//     |                                                   it is painted and logged when it comes)
//     +------ reset time ------ BuildFailed | Successful | Failed | TimedOut
//
// Hold() stops both times while the page stores the master's rows (its questions may take long);
// Resume() lets a shown result go plain again when the page does not start.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "comm/notices.h"

class CCache;
struct PageContext;
namespace Controls {
class IShellPrompter;
}
namespace RavikNG {
class CReaderManager;
}

// Builds the master's image into the folder ("" for "Image" beside the program): its path, or ""
// with the builder's text. Masters of other types build nothing. bytes (when given) gets the
// image as built, for the transfer to send.
std::string BuildLPImage(CCache& store, uint32_t master, const std::string& folder, std::string& errorText,
                         std::shared_ptr<const std::string>* bytes = nullptr);

class CDownloadLP : public QObject {
    Q_OBJECT
public:
    enum class State { Plain, Building, Downloading, BuildFailed, Successful, Failed, TimedOut };
    static constexpr int kResetMs = 10000;
    static constexpr int kGuardMs = 20000;

    explicit CDownloadLP(const PageContext& context, QObject* parent = nullptr);

    // Test seams: the reset and guard times, the image folder.
    void SetTimes(int resetMs, int guardMs);
    void SetImageFolder(const std::string& folder) { m_folder = folder; }

    void Hold();
    void Resume();
    // True, with a box that says so, while an image of the master is queued or being written
    // (after the wait of its download ended): a new download would erase the master again.
    bool RefuseWhileWriting(uint32_t master);
    // Builds and sends the image of the master (stored and existing).
    void Start(uint32_t master);
    void OnDownloadResult(uint32_t deviceId, const RavikNG::StepResult& result);
    bool IsRunning() const { return m_running; }
    State GetState() const { return m_state; }

signals:
    void stateChanged(CDownloadLP::State state);

private:
    // The download's end: its state, log line and, on a failure with a text, the box.
    void EndWith(bool success, const std::string& text);
    void OnResetTimer();
    void OnGuardTimer();
    void SetState(State state);

    CCache& m_store;
    RavikNG::CReaderManager& m_manager;
    Controls::IShellPrompter& m_prompter;
    bool m_running = false;
    uint32_t m_master = 0;  // the master of the last download started
    State m_state = State::Plain;
    std::string m_folder;
    QTimer m_reset;  // the plain state again
    QTimer m_guard;  // no result in time
};
