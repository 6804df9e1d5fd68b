#pragma once
// The signals that end the program with a save: SIGTERM and SIGHUP (the desktop logging out, a
// kill), SIGINT and SIGQUIT (Ctrl+C and Ctrl+\ in the terminal that started it). While an
// object of this class lives, each of them calls back on the user-interface thread; the
// handler itself only writes a byte into a socket pair that the event loop watches.
#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;
class QWidget;

class CTerminateSignals {
public:
    explicit CTerminateSignals(std::function<void()> onSignal);
    ~CTerminateSignals();
    CTerminateSignals(const CTerminateSignals&) = delete;
    CTerminateSignals& operator=(const CTerminateSignals&) = delete;

    static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

private:
    bool m_installed = false;
    struct sigaction m_old[std::size(kSignals)]{};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Closes every modal dialog of the program but the given window (message boxes, file
// choosers), as if each had been cancelled; the code that opened it goes on with that answer.
// The number closed.
int CloseModalDialogs(const QWidget* except);
