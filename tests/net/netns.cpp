/*
 * Builds small test networks from Linux network namespaces and runs code, commands and helpers
 * inside them. A namespace lives through an open descriptor: CEntered moves the calling thread in
 * and back, while Run and Spawn switch only the forked child, so the caller stays where it is.
 * CNetBench creates the namespaces and links them by running ip through CNetns. Spawn hands its
 * child and two pipe ends to a CProcess, whose Stop ends and reaps it with WaitFor.
 */
#include "net/netns.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace nettest {
namespace {

// Namespace switches act on one thread, so the path names the calling thread and not the process.
// The caller owns the descriptor, which is -1 on failure.
int OpenOwnNamespace() {
    return open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

// The pointers lead into argv's own strings, so argv must outlive the result. execvp needs the
// closing null.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

int WaitFor(pid_t pid, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        // Polled before the deadline is tested, so even a time-out of 0 collects a child that has
        // already ended.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return 0;  // not our child any more: nothing to wait for
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool LoopbackUp() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first so that setting IFF_UP keeps the others.
    bool ok = ioctl(fd, SIOCGIFFLAGS, &req) == 0;
    req.ifr_flags |= IFF_UP;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &req) == 0;
    close(fd);
    return ok;
}

std::string SimulatorPath() {
    return std::string(CORVEL_SOURCE_DIR) + "/tests/sim/devsim.py";
}

// ---- CProcess

CProcess::CProcess(CProcess&& other) noexcept {
    *this = std::move(other);
}

CProcess& CProcess::operator=(CProcess&& other) noexcept {
    if (this != &other) {
        // The process held so far must be stopped before its pid and pipes are overwritten. The
        // exchanges leave other with -1, so its destructor stops nothing.
        Stop();
        pid_ = std::exchange(other.pid_, -1);
        in_ = std::exchange(other.in_, -1);
        out_ = std::exchange(other.out_, -1);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

bool CProcess::WriteLine(const std::string& line) {
    if (in_ < 0) return false;
    std::string data = line + "\n";
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(in_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// One read may bring several lines or part of one, so the rest waits in pending_: after "a\nb" the
// call returns "a" and "b" stays until its line feed arrives. Buffered lines are served first,
// even when the time-out is 0 or the output has closed.
std::optional<std::string> CProcess::ReadLine(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        if (out_ < 0) return std::nullopt;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            CloseFd(out_);
            continue;
        }
        pending_.append(buf, static_cast<size_t>(n));
    }
}

int CProcess::Stop() {
    CloseFd(in_);
    CloseFd(out_);
    // Without this test, -1 would be negated to process 1, and 0 would signal the caller's own
    // group.
    if (pid_ <= 0) return -1;
    kill(-pid_, SIGTERM);
    int status = WaitFor(pid_, 2000);
    if (status < 0) {
        kill(-pid_, SIGKILL);
        status = WaitFor(pid_, 10000);
    }
    kill(-pid_, SIGKILL);  // anything the helper started and left behind
    pid_ = -1;
    return status;
}

// ---- CNetns

CNetns::~CNetns() {
    CloseFd(fd_);
}

CNetns::CEntered::CEntered(int fd) {
    // Must be opened before setns, after which the same path would name the entered namespace.
    home_ = OpenOwnNamespace();
    if (home_ < 0 || setns(fd, CLONE_NEWNET) != 0)
        throw std::runtime_error(std::string("cannot enter network namespace: ") + std::strerror(errno));
}

CNetns::CEntered::~CEntered() {
    if (setns(home_, CLONE_NEWNET) != 0) {
        std::perror("cannot return to the home network namespace");
        std::abort();  // the thread would go on in the wrong namespace
    }
    close(home_);
}

bool CNetns::Ip(const std::string& args) const {
    // Splits at blanks and knows no quoting, so no argument can contain a blank.
    std::vector<std::string> argv{"ip"};
    std::istringstream in(args);
    for (std::string word; in >> word;) argv.push_back(word);
    return Run(argv);
}

bool CNetns::Run(const std::vector<std::string>& argv, int pass_fd) const {
    auto args = ArgvOf(argv);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (setns(fd_, CLONE_NEWNET) != 0) _exit(126);
        // The copy made by dup2 lacks close-on-exec, so the command still has it open after
        // execvp.
        if (pass_fd >= 0 && dup2(pass_fd, PassedFd) < 0) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = WaitFor(pid, 30000);
    if (status < 0) {
        kill(pid, SIGKILL);
        WaitFor(pid, 10000);
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const auto& a : argv) line += a + " ";
        std::fprintf(stderr, "netns: command failed: %s\n", line.c_str());
        return false;
    }
    return true;
}

CProcess CNetns::Spawn(const std::vector<std::string>& argv) const {
    auto args = ArgvOf(argv);
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) return {};
    if (pipe2(from_child, O_CLOEXEC) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return {};
    }
    pid_t parent = getpid();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before prctl would send no death signal; the changed parent pid
        // reveals that case.
        if (getppid() != parent) _exit(126);
        setpgid(0, 0);  // its own group, so that Stop reaches whatever it starts
        if (setns(fd_, CLONE_NEWNET) != 0) _exit(126);
        if (dup2(to_child[0], 0) < 0 || dup2(from_child[1], 1) < 0) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);  // also here, so that no Stop can come before it
    // The parent must drop the child's ends: with its own write end open, ReadLine would never see
    // the end of the output.
    close(to_child[0]);
    close(from_child[1]);
    if (pid < 0) {
        close(to_child[1]);
        close(from_child[0]);
        return {};
    }
    // A failed execvp is not seen here: the child exits with 127 and ReadLine finds the output
    // closed.
    return CProcess(pid, to_child[1], from_child[0]);
}

// ---- CNetBench

CNetBench::CNetBench() {
    spaces_.push_back(std::make_unique<CNetns>(OpenOwnNamespace()));
}

CNetns& CNetBench::AddNamespace() {
    int home = OpenOwnNamespace();
    if (home < 0 || unshare(CLONE_NEWNET) != 0)
        throw std::runtime_error(std::string("cannot create a network namespace: ") + std::strerror(errno));
    int fd = OpenOwnNamespace();
    // unshare has moved this thread into the new namespace, so loopback is brought up before setns
    // leaves it. The open fd then keeps the namespace alive.
    bool lo = LoopbackUp();
    if (setns(home, CLONE_NEWNET) != 0) {
        std::perror("cannot return to the home network namespace");
        std::abort();
    }
    close(home);
    // Tested only after the return, so the exception leaves the thread in its home namespace.
    if (fd < 0 || !lo) throw std::runtime_error("cannot set up a new network namespace");
    // Held by pointer, so references given out earlier stay valid when the vector grows.
    spaces_.push_back(std::make_unique<CNetns>(fd));
    return *spaces_.back();
}

bool CNetBench::AddVeth(const End& a, const End& b) {
    // The pair is made in a's namespace with b's end placed straight into b's namespace.
    std::string b_ns = "/proc/self/fd/" + std::to_string(CNetns::PassedFd);
    // Run gives the ip process b's namespace as descriptor 200, which is what the path in b_ns
    // names.
    if (!a.ns.Run({"ip", "link", "add", a.ifname, "type", "veth", "peer", "name", b.ifname, "netns", b_ns},
                  b.ns.Fd()))
        return false;
    for (const End* e : {&a, &b}) {
        if (!e->mac.empty() && !e->ns.Ip("link set dev " + e->ifname + " address " + e->mac)) return false;
        if (!e->cidr.empty() && !e->ns.Ip("addr add " + e->cidr + " dev " + e->ifname)) return false;
        if (!e->ns.Ip("link set dev " + e->ifname + " up")) return false;
    }
    return true;
}

}  // namespace nettest
