// The viewer's ini: where it lives, and reading and writing keys without disturbing the rest.
#include "report/zorede/profile.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "report/zorede/tracelog.h"
#include "scoped_env.h"

using namespace Zorede;
using zoredetest::ScopedEnv;

namespace {

// The backslashes are part of a plain section name, written to the ini between brackets as it
// stands.
const std::string kSection = "HKEY_CURRENT_USER\\Software\\Vozu";

// Reads the raw bytes, so the CRLF line ends can be compared; a file that does not open gives an
// empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Profile, PathFollowsXdgConfigHomeThenHome) {
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(ProfilePath(), "/tmp/cfg/Zorede/Zorede.ini");
    // An empty variable counts as unset, so this step and the nullptr one below must give the same
    // path.
    env.Set("XDG_CONFIG_HOME", "");
    env.Set("HOME", "/home/op");
    EXPECT_EQ(ProfilePath(), "/home/op/.config/Zorede/Zorede.ini");
    env.Set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(ProfilePath(), "/home/op/.config/Zorede/Zorede.ini");
}

// Without a usable HOME or XDG_CONFIG_HOME the ini goes where the trace log goes, under the
// home the password database names: never into the current directory, the report folder.
TEST(Profile, WithoutAHomeTheIniFollowsTheTraceLog) {
    // The password database does not depend on HOME, so the expected folder stays the same while
    // the loops change the environment.
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string home = entry->pw_dir;
    ScopedEnv env;
    env.Set("XDG_STATE_HOME", nullptr);
    // The relative "op" is no more usable than an unset or empty HOME. The cast gives the list a
    // single element type, which a bare nullptr beside string literals would not.
    for (const char* homeValue : {static_cast<const char*>(nullptr), "", "op"}) {
        SCOPED_TRACE(homeValue ? homeValue : "(unset)");
        env.Set("HOME", homeValue);
        for (const char* config : {static_cast<const char*>(nullptr), "", "cfg"}) {
            env.Set("XDG_CONFIG_HOME", config);
            EXPECT_EQ(ProfilePath(), home + "/.config/Zorede/Zorede.ini");
        }
        EXPECT_EQ(TraceFolder(), home + "/.local/state/Zorede");
    }
}

TEST(Profile, WritesCreateFolderAndReplaceOnlyTheirKey) {
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/Zorede/Zorede.ini";
    // Reading from a file that does not exist yet gives an empty string.
    EXPECT_EQ(ReadProfileString(file, kSection, "IP"), "");

    ASSERT_TRUE(WriteProfileString(file, kSection, "IP", "10.1.0.2"));
    EXPECT_EQ(Slurp(file), "[HKEY_CURRENT_USER\\Software\\Vozu]\r\nIP=10.1.0.2\r\n");

    // The temporary stream closes at the end of the statement, so the added section is on disk
    // before the next write reads the file.
    std::ofstream(file, std::ios::app) << "[Other]\r\nIP=keep\r\n";
    // Keys match without regard to case: "ip" replaces the "IP" line in place and leaves its own
    // spelling. The new Port goes to the end of its section, ahead of [Other], whose own IP stays
    // "keep".
    ASSERT_TRUE(WriteProfileString(file, kSection, "ip", "192.168.0.7"));
    ASSERT_TRUE(WriteProfileString(file, kSection, "Port", "69"));
    EXPECT_EQ(Slurp(file),
              "[HKEY_CURRENT_USER\\Software\\Vozu]\r\nip=192.168.0.7\r\nPort=69\r\n[Other]\r\nIP=keep\r\n");
    EXPECT_EQ(ReadProfileString(file, "hkey_current_user\\software\\vozu", "IP"), "192.168.0.7");
    EXPECT_EQ(ReadProfileString(file, "Other", "IP"), "keep");
    EXPECT_EQ(ReadProfileString(file, kSection, "Missing"), "");
}

TEST(Profile, RefusesLineBreaksAndUnwritableFiles) {
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/Zorede.ini";
    ASSERT_TRUE(WriteProfileString(file, kSection, "IP", "1.2.3.4"));
    // Written as it is, this value would put a second line in the ini that reads as a section
    // header. The whole write is refused and the old value stays.
    EXPECT_FALSE(WriteProfileString(file, kSection, "IP", "1.2.3.4\n[Evil]"));
    EXPECT_EQ(ReadProfileString(file, kSection, "IP"), "1.2.3.4");
    // No folder can be created under /proc, even by root, so this fails whoever runs the test.
    EXPECT_FALSE(WriteProfileString("/proc/no/such/Zorede.ini", kSection, "IP", "1.2.3.4"));
}

}  // namespace
