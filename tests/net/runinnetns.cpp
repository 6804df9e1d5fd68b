// RunInNetns: the GoogleTest side of the namespace bench (netns.cpp itself has no GoogleTest in
// it, so that benchmarks can use it too).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/netns.h"

// A program that uses Qt defines this to empty Qt's thread pool before the fork (a weak
// reference: programs without Qt have none).
extern "C" __attribute__((weak)) void corvel_before_fork();

namespace nettest {

void RunInNetns(const std::function<void(CNetBench&)>& body, int timeout_ms) {
    if (geteuid() != 0) {
        ADD_FAILURE() << "this test needs network namespaces: run it as root (CAP_SYS_ADMIN)";
        return;
    }
    if (corvel_before_fork) corvel_before_fork();
    std::fflush(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        return;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(3);
        if (unshare(CLONE_NEWNET) != 0) {
            std::fprintf(stderr, "netns: unshare(CLONE_NEWNET) failed: %s (run as root)\n",
                         std::strerror(errno));
            _exit(2);
        }
        if (!LoopbackUp()) {
            std::fprintf(stderr, "netns: cannot bring loopback up\n");
            _exit(2);
        }
        try {
            CNetBench bench;
            body(bench);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception in the namespace: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "unknown exception in the namespace";
        }
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = WaitFor(pid, timeout_ms);
    if (status < 0) {
        kill(pid, SIGKILL);
        WaitFor(pid, 10000);
        ADD_FAILURE() << "the test body did not end within " << timeout_ms << " ms and was killed";
        return;
    }
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "the test body died of signal " << WTERMSIG(status);
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        ADD_FAILURE() << "could not set up the test's network namespace (see above)";
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the test body failed in its network namespace (see above)";
}

}  // namespace nettest
