/*
 * Checks the core helpers for hex and MAC texts, tick arithmetic, firmware files, ini files and
 * object names against literal results; only the file sum is compared with a second computation,
 * done by python3 through a pipe. The first group works on plain values and on files in a scratch
 * directory per test, the second on a CCache each test fills itself. Many helpers answer through a
 * reference argument besides their return value, so a call and the checks after it belong together
 * in that order. Tests that read the trace put a ScopedTestLog before the calls, which redirects
 * the program-wide log until the test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

#include "core/cache.h"
#include "core/files.h"
#include "core/hextext.h"
#include "core/profile.h"
#include "core/storenames.h"
#include "core/system.h"
#include "core/textlist.h"
#include "core/ticks.h"
#include "store_util.h"
#include "utils_tempdir.h"

namespace {

using services_test::ReadFile;
using services_test::TempDir;
using services_test::WriteFile;

// Twelve digits are a minimum width, not a limit: 0xA1B2C3D4E5 has ten and gets two zeros in
// front, 0x1234567890ABCD has fourteen and keeps them all.
TEST(Utils, HardwareIdTexts) {
    EXPECT_EQ(Ravik2::UInt64ToHex12(0), "000000000000");
    EXPECT_EQ(Ravik2::UInt64ToHex12(0xA1B2C3D4E5ull), "00A1B2C3D4E5");
    EXPECT_EQ(Ravik2::UInt64ToHex12(0x1234567890ABCDull), "1234567890ABCD");
    EXPECT_EQ(Ravik2::UInt64ToMac(0x000A1B2C3D4Eull), "00:0A:1B:2C:3D:4E");
    // The largest value six bytes can hold. One more gives an empty text instead of an address
    // with its top bits cut off.
    EXPECT_EQ(Ravik2::UInt64ToMac(0xFFFFFFFFFFFFull), "FF:FF:FF:FF:FF:FF");
    EXPECT_EQ(Ravik2::UInt64ToMac(0x1000000000000ull), "");  // more than 48 bits
    EXPECT_EQ(Ravik2::MacToUInt64("00:0A:1B:2C:3D:4E"), 0x000A1B2C3D4Eull);
    EXPECT_EQ(Ravik2::HexToUInt64(""), 0u);
    EXPECT_EQ(Ravik2::HexToUInt64("ffffffffffffffff1"), 0xFFFFFFFFFFFFFFF1ull);  // wraps at 64 bits

    // Starts at a value no call here returns, so a count that was not written shows, also where
    // zero is expected.
    size_t count = 99;
    EXPECT_EQ(Ravik2::ParseHex64("1A2G", 0, &count), 0x1A2u);
    EXPECT_EQ(count, 3u);
    // The second argument limits the digits read, and 0 means no limit: two digits of "1A2B" give
    // 0x1A.
    EXPECT_EQ(Ravik2::ParseHex64("1A2B", 2, &count), 0x1Au);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Ravik2::ParseHex64(nullptr, 0, &count), 0u);
    EXPECT_EQ(count, 0u);
}

TEST(Utils, MacAndHexTests) {
    struct Case {
        const char* text;
        // The two answers are independent: IsHexAddress also takes an empty text, bare digits and
        // a misplaced colon, so its yes does not make a text a valid MAC.
        bool validMac, hexAddress;
    } cases[] = {
        {"00:0A:1B:2C:3D:4E", true, true},   {"00:0a:1b:2c:3d:4e", true, true},
        {"00-0A-1B-2C-3D-4E", false, false}, {"000A1B2C3D4E", false, true},
        {"00:0A:1B", false, false},          {"", false, true},
        {"00:0A:1B:2C:3D:4G", false, false}, {"0:00A:1B:2C:3D:4E", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ravik2::IsValidMac(c.text), c.validMac) << c.text;
        EXPECT_EQ(Ravik2::IsHexAddress(c.text), c.hexAddress) << c.text;
    }
}

TEST(Utils, ParseMacAcceptsOnlyWholeAddresses) {
    struct Case {
        const char* text;
        bool ok;
        // What the buffer holds afterwards, on failure too. Groups are stored as they end, so a
        // refused "01:02:03" still leaves 1 and 2 behind; callers must look at the result before
        // using the bytes.
        unsigned char bytes[6];
    } cases[] = {
        {"00:0A:1B:2C:3D:4E", true, {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}},
        {"0:a:1b:2C:3:4", true, {0x00, 0x0A, 0x1B, 0x2C, 0x03, 0x04}},
        {"01:02:03:04:05:06 trailing", true, {1, 2, 3, 4, 5, 6}},
        {"01:02:03:04:05:0", true, {1, 2, 3, 4, 5, 0}},
        {"01:02:03", false, {1, 2}},                  // too short: the unended group is not stored
        {"01:02:03:04:05:", false, {1, 2, 3, 4, 5}},  // missing last group
        {"01-02-03-04-05-06", false, {}},             // wrong separator
        {"012:02:03:04:05:06", false, {}},            // three digits
        {"zz:02:03:04:05:06", false, {}},
    };
    for (const auto& c : cases) {
        // Zeroed for each case, since the bytes ParseMac does not reach are compared with the
        // zeros that fill up the shorter lists above.
        unsigned char bytes[6] = {};
        EXPECT_EQ(Ravik2::ParseMac(c.text, ':', bytes), c.ok) << c.text;
        EXPECT_EQ(std::memcmp(bytes, c.bytes, 6), 0) << c.text;
    }
}

TEST(Utils, TextHelpers) {
    EXPECT_EQ(Ravik2::MakeWord(0x12, 0x34), 0x1234);
    EXPECT_EQ(Ravik2::MakeDWord(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    // Only the characters and the place of the minus count, not whether the text converts to a
    // number: "-", "." and "1.2.3" pass.
    for (const char* numeric : {"0", "-12", "1.5", "-", ".", "1.2.3"})
        EXPECT_TRUE(Ravik2::IsNumeric(numeric)) << numeric;
    for (const char* other : {"", "1e5", " 1", "--1", "1-"}) EXPECT_FALSE(Ravik2::IsNumeric(other)) << other;

    std::vector<std::string> pieces{"kept"};
    // Split appends to the list, and a separator at the end yields an empty last piece. An empty
    // text likewise gives one empty piece, not none.
    Ravik2::Split("a,b,", ',', pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"kept", "a", "b", ""}));
    pieces.clear();
    Ravik2::Split("", ',', pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{""}));

    std::vector<std::string> types{"Ravik ESPA", "RAVIK RF RDR"};
    // The whole text must match, without regard to case, and the search begins at the given index.
    // Starting at 2 in a list of two finds nothing rather than failing.
    EXPECT_EQ(Ravik2::FindInArray(types, "Ravik RF RDR", 0), 1);
    EXPECT_EQ(Ravik2::FindInArray(types, "Ravik RF", 0), -1);
    EXPECT_EQ(Ravik2::FindInArray(types, "Ravik ESPA", 2), -1);

    size_t size = 0;
    auto multi = Ravik2::ToMultiString({"ab", "", "c"}, size);
    // The size counts every terminator: "ab" takes 3 bytes, the empty entry 1, "c" 2 and the
    // closing zero 1, together 7. The comparison needs that size because the zeros inside would
    // end a plain C string early.
    EXPECT_EQ(std::string(multi.get(), size), std::string("ab\0\0c\0\0", 7));
}

TEST(Utils, TicksAndPorts) {
    // The tick counter wraps at 32 bits: five ticks from 0xFFFFFFFB to zero and five more make 10.
    EXPECT_EQ(Ravik2::TickDiff(5, 0xFFFFFFFBu), 10u);
    EXPECT_EQ(Ravik2::TickDiff(10, 4), 6u);
    // Five seconds before the call, whatever time passes around it: bounded by the clock read
    // before and after, never by how fast the call runs.
    const std::time_t before = std::time(nullptr);
    const std::time_t earlier = Ravik2::TickToTime(Ravik2::GetTickCount() - 5000);
    const std::time_t after = std::time(nullptr);
    EXPECT_LE(earlier, after - 5);
    // The sixth second allows for rounding to whole seconds. With both clock reads at 100, results
    // of 94 and 95 pass.
    EXPECT_GE(earlier, before - 6 - (after - before));
    for (int i = 0; i < 1000; ++i) {
        unsigned port = Ravik2::RandomPort();
        ASSERT_GE(port, 49152u);
        ASSERT_LE(port, 65535u);
    }
    EXPECT_EQ(Ravik2::ToString(4294967295ul), "4294967295");
}

TEST(Utils, DeviceTypeTexts) {
    struct Case {
        const char* type;
        const char* text;
    } cases[] = {
        {"Ravik RF RDR", "RF Reader IP"},         {"ravik rf slave", "RF Reader Bus"},
        {"Ravik IR RDR", "IR Reader Bus"},        {"Ravik LF Master", "LF Primary Bus"},
        {"Ravik LF Slave", "LF Secondary Bus"},   {"Ravik Proximity", "LF Prox Reader"},
        {"Ravik RDU", "Ravik Display Panel Bus"}, {"Ravik I/O Unit", "I/O Unit Bus"},
        {"Ravik LF", "Ravik LF Standalone"},      {"RAVIK ESPA", "ESPA Device"},
        {"Ravik IR Eth", "Ravik IR Eth"},         {"Ravik Wiegand IF", "Ravik Wiegand IF"},
    };
    // Case does not matter, "Ravik LF" is matched whole and not as a prefix of "Ravik LF Master",
    // and a type without a text of its own, such as "Ravik Wiegand IF", comes back unchanged.
    for (const auto& c : cases) EXPECT_EQ(Ravik2::GetDeviceTypeText(c.type), c.text) << c.type;
}

// The byte sum of a file as python3 computes it.
uint32_t PythonSum(const std::string& path, size_t start) {
    // The path stands in single quotes for the shell, so it must not contain one itself. The mask
    // gives the sum the 32-bit width of the return type.
    std::string command = "/usr/bin/python3 -c \"import sys; print(sum(open(sys.argv[1],'rb').read()[" +
                          std::to_string(start) + ":]) & 0xFFFFFFFF)\" '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    unsigned long value = 0;
    if (!pipe || std::fscanf(pipe, "%lu", &value) != 1) ADD_FAILURE() << "python3 failed";
    if (pipe) pclose(pipe);
    return static_cast<uint32_t>(value);
}

TEST(Utils, CheckSumMatchesAnIndependentSum) {
    TempDir dir;
    // The fixed seed gives the same bytes on each run, so a mismatch can be repeated.
    std::mt19937 random(7);
    std::string content(300000, '\0');
    for (char& c : content) c = static_cast<char>(random());
    WriteFile(dir / "firmware.bin", content);

    uint32_t size = 0;
    // The last argument is the number of leading bytes to skip; size receives the number of bytes
    // summed, not the file's size.
    EXPECT_EQ(Ravik2::CheckSum(dir / "firmware.bin", size, 37), PythonSum(dir / "firmware.bin", 37));
    EXPECT_EQ(size, 300000u - 37);
    EXPECT_EQ(Ravik2::CheckSum(dir / "firmware.bin", size, 0), PythonSum(dir / "firmware.bin", 0));
    EXPECT_EQ(size, 300000u);

    WriteFile(dir / "short.bin", std::string(37, '\xFF'));
    EXPECT_EQ(Ravik2::CheckSum(dir / "short.bin", size, 37), 0u);
    // Bytes count as unsigned: 1 + 2 + 255 is 0x102, where signed ones would give 2.
    WriteFile(dir / "short.bin", std::string(37, 'a') + "\x01\x02\xFF");
    EXPECT_EQ(Ravik2::CheckSum(dir / "short.bin", size, 37), 0x102u);
    EXPECT_EQ(size, 3u);
    WriteFile(dir / "empty.bin", "");
    EXPECT_EQ(Ravik2::CheckSum(dir / "empty.bin", size, 0), 0u);
    // A missing file gives the same 0 as an empty one, so the sum alone cannot tell them apart.
    EXPECT_EQ(Ravik2::CheckSum(dir / "missing.bin", size, 0), 0u);
    EXPECT_EQ(Ravik2::GetFileSize(dir / "short.bin"), 40u);
    EXPECT_EQ(Ravik2::GetFileSize(dir / "missing.bin"), 0u);
}

TEST(Utils, FirmwareHeaderCheck) {
    services_test::ScopedTestLog log;
    TempDir dir;
    // Builds the 37 header bytes: one for the first character, four more, then 32 for the id.
    auto header = [](char first, const std::string& id) {
        std::string bytes(37, '\0');
        bytes[0] = first;
        bytes.replace(1, 4, "\x01\x02\x03\x04");
        // Replaces just as many bytes as it inserts, so the header stays 37 long: a shorter id
        // keeps its zero padding and a longer one is cut at 32.
        bytes.replace(5, std::min<size_t>(id.size(), 32), id.substr(0, 32));
        return bytes;
    };
    struct Case {
        const char* name;
        std::string content;
        std::string expected;
        bool ok;
    } cases[] = {
        {"match", header('*', "RAVIK_RF_RDR") + "payload", "ravik_rf_rdr", true},
        {"full32", header('*', std::string(32, 'X')), std::string(32, 'x').c_str(), true},
        {"other id", header('*', "RAVIK_LF"), "RAVIK_RF_RDR", false},
        {"no star", header('#', "RAVIK_RF_RDR"), "RAVIK_RF_RDR", false},
        {"short", header('*', "RAVIK_RF_RDR").substr(0, 36), "RAVIK_RF_RDR", false},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "fw.bin", c.content);
        EXPECT_EQ(Ravik2::IsImageFile(dir / "fw.bin", c.expected), c.ok) << c.name;
    }
    EXPECT_FALSE(Ravik2::IsImageFile(dir / "missing.bin", "RAVIK_RF_RDR"));
    // Only a wrong product id is logged.
    EXPECT_EQ(log.Output().find("wrong file type"), log.Output().rfind("wrong file type"));
    // The check above also holds when the text is absent, as both searches then return npos.
    // Together with this one it proves exactly one message.
    EXPECT_NE(log.Output().find(
                  "CReaderManager::UpdateFirmware::wrong file type (RAVIK_LF) expected (RAVIK_RF_RDR)\n"),
              std::string::npos);
}

TEST(Utils, ProfileFile) {
    TempDir dir;
    std::string ini = dir / "Corvel.ini";
    ASSERT_TRUE(Ravik2::WriteProfileInt("General", "LastPage", 3, ini));
    ASSERT_TRUE(Ravik2::WriteProfileInt("Other", "Key", -1, ini));
    ASSERT_TRUE(Ravik2::WriteProfileInt("General", "LastPage", 4, ini));
    ASSERT_TRUE(Ravik2::WriteProfileInt("General", "Next", 5, ini));
    // An existing key is changed in place, and a new one joins the end of its own section, ahead
    // of "[Other]". ReadFile reads in binary, so the line ends are compared as well.
    EXPECT_EQ(ReadFile(ini), "[General]\r\nLastPage=4\r\nNext=5\r\n[Other]\r\nKey=-1\r\n");
    EXPECT_FALSE(Ravik2::WriteProfileInt("General", "LastPage", 1, dir / "missing/dir.ini"));

    std::string path = Ravik2::GetFilePath("Corvel.ini");
    EXPECT_TRUE(path.ends_with("/Corvel.ini"));
    EXPECT_EQ(path.front(), '/');
}

TEST(Utils, HostNameAndMessages) {
    char name[256];
    ASSERT_TRUE(Ravik2::GetLocalHostName(name, sizeof name));
    EXPECT_GT(std::strlen(name), 0u);
    char tiny[1];
    // Cleared first, so the ERANGE below can only come from this call; one byte has no room for a
    // name beside its terminator.
    errno = 0;
    EXPECT_FALSE(Ravik2::GetLocalHostName(tiny, sizeof tiny));
    EXPECT_EQ(errno, ERANGE);
    EXPECT_FALSE(Ravik2::GetLocalHostName(nullptr, 10));

    errno = ENOENT;
    EXPECT_EQ(Ravik2::GetLastErrorText(), std::strerror(ENOENT));
    // Longer messages are cut to 254 characters.
    EXPECT_EQ(Ravik2::GetExceptionMessage(std::runtime_error(std::string(300, 'e'))), std::string(254, 'e'));
}

}  // namespace

namespace {

TEST(UtilsStore, UniqueAndNextObjectNames) {
    CCache store;
    for (const char* name : {"Badge_0", "Badge_1", "Badge_3"}) {
        uint32_t id = store.CreateRecord("Group");
        ASSERT_TRUE(store.SetString(id, "Name", name));
    }
    std::string name;
    // Takes the lowest free number, here the gap between 1 and 3. It only proposes the name and
    // creates no record, so "Badge_2" is still free for the call further down.
    Ravik2::MakeUniqueName(store, "Group", "Badge", name);
    EXPECT_EQ(name, "Badge_2");
    Ravik2::MakeUniqueName(store, "LPTimeZone", "TZ", name);
    EXPECT_EQ(name, "TZ_0");

    uint32_t owner = store.CreateRecord("Ravik RF RDR");
    ASSERT_TRUE(store.SetInt(owner, "ObjectCount", 1));
    // The search starts at the owner's count: 1 is taken, 2 is free, and 3 is stored as the next
    // start.
    name = Ravik2::NextObjectName(store, "Group", "Badge", owner);
    EXPECT_EQ(name, "Badge_2");
    int count = 0;
    store.GetInt(owner, "ObjectCount", count);
    EXPECT_EQ(count, 3);

    uint32_t fresh = store.CreateRecord("Ravik RF RDR");  // no "ObjectCount": counts from 0
    name = Ravik2::NextObjectName(store, "Group", "Other", fresh);
    EXPECT_EQ(name, "Other_0");
    store.GetInt(fresh, "ObjectCount", count);
    EXPECT_EQ(count, 1);
}

// With the store's lock held elsewhere, no name is handed out (it might be taken), no count is
// written back and the orphan list reports that it could not be read.
TEST(UtilsStore, StoreLockNotHadGivesNoNameAndWritesNothing) {
    CCache store;
    const uint32_t owner = store.CreateRecord("Ravik RF RDR");
    ASSERT_TRUE(store.SetInt(owner, "ObjectCount", 4));
    services_test::ScopedTestLog log;
    // Filled beforehand, so the test can tell a name that was cleared from one left alone. The
    // number and the list must keep their values instead.
    std::string name = "old", from = "old", next = "old";
    int n = 3;
    std::vector<uint32_t> orphans{7};
    bool orphansRead = true;
    {
        // The block ends the holder's life before the checks, so the reads and calls after it find
        // the lock free.
        storetest::LockHolder holder;
        storetest::RunTogether({
            [&] { Ravik2::MakeUniqueName(store, "Group", "Badge", name); },
            [&] { from = Ravik2::MakeUniqueNameFrom(store, "TZ", "LPTimeZone", n); },
            [&] { next = Ravik2::NextObjectName(store, "Group", "Badge", owner); },
            [&] { orphansRead = Ravik2::GetOrphanSlaves(store, orphans); },
        });
    }
    EXPECT_EQ(name + from + next, "");
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(orphansRead);
    EXPECT_EQ(orphans, std::vector<uint32_t>{7});
    int count = 0;
    store.GetInt(owner, "ObjectCount", count);
    EXPECT_EQ(count, 4);
    for (const char* caller :
         {"MakeUniqueName --", "MakeUniqueNameFrom --", "NextObjectName --", "GetOrphanSlaves --"})
        EXPECT_NE(log.Output().find(caller), std::string::npos) << caller;

    // The lock free again: the same calls work.
    next = Ravik2::NextObjectName(store, "Group", "Badge", owner);
    // Number 4 is handed out now, so the failed attempt used up none.
    EXPECT_EQ(next, "Badge_4");
    EXPECT_TRUE(Ravik2::GetOrphanSlaves(store, orphans));
}

TEST(UtilsStore, OrphanSlaves) {
    CCache store;
    for (const char* type : {"Ravik RF RDR", "Ravik RF Slave", "Ravik IR RDR"}) store.AddTypeName(type);
    uint32_t master = store.CreateRecord("Ravik RF RDR");
    uint32_t linked = store.CreateRecord("Ravik RF Slave");
    uint32_t orphan = store.CreateRecord("Ravik IR RDR");
    uint32_t unlinked = store.CreateRecord("Ravik RF Slave");
    ASSERT_TRUE(store.SetULong(linked, "MasterId", master));
    // No record has this id, which makes the slave an orphan just like the one without any
    // "MasterId".
    ASSERT_TRUE(store.SetULong(orphan, "MasterId", 99999));
    std::vector<uint32_t> ids{7};
    Ravik2::GetOrphanSlaves(store, ids);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 7u);  // appended to what the list held
    // Sorted because the order of the found ids is not part of the check; the first entry stays
    // out of it. The expected list relies on the record created earlier having the lower id.
    std::sort(ids.begin() + 1, ids.end());
    EXPECT_EQ(ids, (std::vector<uint32_t>{7, orphan, unlinked}));
}

}  // namespace
