#pragma once
// Runs a test step without root's right to ignore file permissions.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

// Runs fn in a child process as user "nobody" when we are root, so file permissions hold;
// returns fn's result (false when the child failed otherwise).
inline bool RunUnprivileged(const std::function<bool()>& fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::_exit(fn() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
