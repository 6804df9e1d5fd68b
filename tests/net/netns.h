#pragma once
// Network namespaces for tests that open sockets, so that tests never collide on the fixed
// ports and can build the networks they need (devices behind veth links, no default route...).
//
//   TEST(Udp, Example) {
//       nettest::RunInNetns([](nettest::CNetBench& net) {
//           nettest::CNetns& dev = net.AddNamespace();              // loopback already up
//           ASSERT_TRUE(net.AddVeth({net.Home(), "eth0", "10.1.0.1/24"},
//                                   {dev, "eth0", "10.1.0.2/24", "02:00:00:00:00:02"}));
//           ASSERT_TRUE(dev.Ip("route add default via 10.1.0.1"));
//           int fd = dev.Enter([] { return socket(AF_INET, SOCK_DGRAM, 0); });  // lives in dev
//           nettest::CProcess sim = dev.Spawn({"python3", nettest::SimulatorPath(), ...});
//           ASSERT_TRUE(sim.ReadLine(nettest::CProcess::kStartMs).has_value());
//           ...                       // the body itself runs in the home namespace
//       });
//   }
//
// RunInNetns forks. The child unshares a fresh network namespace (the test's "home"), brings
// loopback up and runs the body; GoogleTest failures in the body are printed by the child and make
// the test fail in the parent, as does a crash, an exception or a body that runs past the time-out
// (the child is then killed). Every namespace, link and helper process belongs to the child:
// namespaces are held by file descriptors only, so they vanish with the child, and helpers are
// killed when their CProcess goes out of scope or, at the latest, when the child dies
// (PR_SET_PDEATHSIG). Nothing outlives a test, whatever way it ends.
//
// Needs root (CAP_SYS_ADMIN); without it the test fails with a message that says so.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nettest {

// A helper process started in a namespace. Its standard input and output are pipes that the test
// writes and reads line by line; standard error goes to the test's output. It runs in a process
// group of its own, which is stopped (SIGTERM, then SIGKILL after 2 s) when the object is destroyed.
class CProcess {
public:
    // How long a test waits for a helper's first line (its "ready"): python3 and its imports can
    // take many seconds to start on a loaded machine, and a late start is no fault of the test.
    static constexpr int kStartMs = 60000;

    CProcess() = default;
    CProcess(pid_t pid, int in, int out) : pid_(pid), in_(in), out_(out) {}
    CProcess(CProcess&& other) noexcept;
    CProcess& operator=(CProcess&& other) noexcept;
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;
    ~CProcess() { Stop(); }

    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0; }
    // Writes one line (a line feed is added). False when the process is gone.
    bool WriteLine(const std::string& line);
    // The next line of its output without the line feed; none after timeout_ms or at its end.
    std::optional<std::string> ReadLine(int timeout_ms);
    // Stops the process and returns its wait status (-1 when none was running).
    int Stop();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
};

// One network namespace, held by an open file descriptor.
class CNetns {
public:
    explicit CNetns(int fd) : fd_(fd) {}
    CNetns(const CNetns&) = delete;
    CNetns& operator=(const CNetns&) = delete;
    ~CNetns();

    int Fd() const { return fd_; }
    // Runs `ip` inside this namespace with the blank-separated arguments ("addr add 10.0.0.1/24
    // dev eth0"); true when it exits with 0. A failing command's message reaches the test output.
    bool Ip(const std::string& args) const;
    // Runs a command inside this namespace and waits for it; true when it exits with 0. When
    // pass_fd is given, the command sees that descriptor as /proc/self/fd/<PassedFd>.
    bool Run(const std::vector<std::string>& argv, int pass_fd = -1) const;
    static constexpr int PassedFd = 200;
    // Starts a helper process inside this namespace (see CProcess). The first argument is looked
    // up in PATH. An empty CProcess when it cannot be started.
    CProcess Spawn(const std::vector<std::string>& argv) const;
    // Runs fn with the calling thread inside this namespace and returns its result. Sockets made
    // in fn stay in this namespace for their whole life.
    template <class F>
    auto Enter(F&& fn) const -> decltype(fn()) {
        CEntered entered(fd_);
        return fn();
    }

private:
    class CEntered {
    public:
        explicit CEntered(int fd);
        ~CEntered();

    private:
        int home_ = -1;
    };
    int fd_;
};

// The namespaces of one test: its home (where the body runs) and the peers it adds.
class CNetBench {
public:
    CNetBench();
    CNetns& Home() { return *spaces_.front(); }
    // A new namespace with loopback up; it lives as long as the bench.
    CNetns& AddNamespace();

    // One end of a veth link: namespace, interface name, address with prefix ("10.0.0.1/24"; empty
    // for none) and MAC ("02:00:00:00:00:01"; empty for the kernel's choice).
    struct End {
        CNetns& ns;
        std::string ifname;
        std::string cidr;
        std::string mac;
    };
    // Creates the pair, sets MACs and addresses and brings both ends up. Names must differ when
    // both ends are in one namespace.
    bool AddVeth(const End& a, const End& b);

private:
    std::vector<std::unique_ptr<CNetns>> spaces_;
};

// Runs body in a forked child inside a fresh network namespace; see above. Fails the current
// test when not root, when the body fails, dies or runs longer than timeout_ms.
void RunInNetns(const std::function<void(CNetBench&)>& body, int timeout_ms = 120000);

// Waits for a child up to timeout_ms: its wait status, or -1 while it still runs.
int WaitFor(pid_t pid, int timeout_ms);

// Brings the loopback interface of the calling thread's namespace up; false on failure.
bool LoopbackUp();

// Path of the python3 device simulator in the source tree.
std::string SimulatorPath();

}  // namespace nettest
