// The shell's tests run on the offscreen platform with one QApplication for the whole program.
// The main sheet starts the device manager, which opens the tool's fixed UDP ports, so the
// program first moves into network and mount namespaces of its own (root only): no test binds a port of
// the machine, and tests run side by side (ctest runs each test as a process of its own).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "net/netns.h"
#include "shell_fixture.h"

bool shelltest::g_ownNetwork = false;
bool shelltest::g_ownMounts = false;

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    shelltest::g_ownNetwork = geteuid() == 0 && unshare(CLONE_NEWNET) == 0 && nettest::LoopbackUp();
    // A mount namespace of its own too, whose mounts (a small tmpfs) nobody else sees.
    shelltest::g_ownMounts = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    const char* child = std::getenv("CORVEL_SHELL_CHILD");
    if (child) shelltest::PrepareUserChild();
    QApplication app(argc, argv);
    // Tests of Startup start this program again as another user for their child's side.
    if (child) return shelltest::RunUserChild(child);
    if (const char* autosave = std::getenv("CORVEL_SHELL_AUTOSAVE_CHILD"))
        return shelltest::RunAutosaveChild(autosave);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
