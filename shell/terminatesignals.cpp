#include "shell/terminatesignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "core/log.h"

namespace shell {
namespace {

int g_signalPair[2] = {-1, -1};

void OnTerminateSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPair[1], &byte, 1);
    errno = saved;
}

}  // namespace
}  // namespace shell

CTerminateSignals::CTerminateSignals(std::function<void()> onSignal) {
    int* pair = shell::g_signalPair;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
        Ravik2::Trace("CCorvelApp -- no signal pair: %s", std::strerror(errno));
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(pair[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [pair, onSignal = std::move(onSignal)] {
        char bytes[16];
        while (read(pair[0], bytes, sizeof bytes) > 0) {
        }
        onSignal();
    });
    struct sigaction action {};
    action.sa_handler = shell::OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &m_old[i]);
    m_installed = true;
}

CTerminateSignals::~CTerminateSignals() {
    if (!m_installed) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &m_old[i], nullptr);
    m_notifier.reset();
    close(shell::g_signalPair[0]);
    close(shell::g_signalPair[1]);
    shell::g_signalPair[0] = shell::g_signalPair[1] = -1;
}

int CloseModalDialogs(const QWidget* except) {
    int closed = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog == nullptr || dialog == except || !dialog->isVisible() || !dialog->isModal()) continue;
        dialog->done(QDialog::Rejected);
        ++closed;
    }
    return closed;
}
