/*
 * Checks the log on two levels: CAppLog objects writing to temporary folders, and the trace
 * functions that write through the one log of the process. A log touches the disk at its first
 * write, not in Open, so the tests write a line before they look at the files, and some check that
 * no file appeared. Rotation moves the live file to a numbered name and starts a new one with a
 * header. The trace tests redirect both the shared log and the debug sink and put them back
 * afterwards, so they must not run beside other users of either.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <thread>
#include <vector>

#include "core/cache.h"
#include "core/debugout.h"
#include "core/trace.h"
#include "core/tracefold.h"
#include "utils_tempdir.h"

namespace {

using services_test::ReadFile;
using services_test::TempDir;
using services_test::WriteFile;

// The files of a directory with their contents.
std::map<std::string, std::string> DirectoryContents(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

// The header differs in time and version only, so it is matched by pattern. Its three closing line
// ends are the first such run in the file, and Lines() below relies on that to find where the
// header stops.
const char* const kHeaderPattern =
    "Vava Programmer application\nStarted at [A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{2}:\\d{2}:\\d{2} "
    "\\d{4}\n\n"
    "VavaProgrammer  version \\d+\\. \\d+\\. \\d+\\. \\d+\n\n\n";

// Each file starts out holding its own name, so the contents in after tell where it came from:
// LP001.log holding LP002.log means that the second file moved down by one.
struct RotationCase {
    const char* name;
    std::vector<std::string> before;           // files present when logging starts
    std::map<std::string, std::string> after;  // rotated files and their contents afterwards
};

class LogRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(LogRotation, StartMovesTheLiveFileToTheNextNumber) {
    TempDir dir;
    std::string logs = dir / "LPLogs";
    std::filesystem::create_directory(logs);
    for (const auto& name : GetParam().before) WriteFile(logs + "/" + name, name);

    CAppLog log;
    // The count includes the live file: 10 allows LP.log and nine numbered files.
    log.Open(logs + "/LP.log", 10);
    ASSERT_TRUE(log.WriteRaw("first line\n"));

    auto files = DirectoryContents(logs);
    ASSERT_EQ(files.count("LP.log"), 1u);
    // The whole file has to match, which also shows that the header is written once and that
    // nothing of the old live file remains.
    EXPECT_TRUE(std::regex_match(files["LP.log"], std::regex(std::string(kHeaderPattern) + "first line\n")))
        << files["LP.log"];
    // The live file carries the current time and was checked above; only the rotated files can be
    // compared exactly.
    files.erase("LP.log");
    EXPECT_EQ(files, GetParam().after);
}

// The new number is one above the highest present, whatever is free below it. In the last case all
// nine numbers are taken: the contents of LP001.log are dropped, the others each move down by one,
// and the live file becomes LP009.log.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, LogRotation,
    ::testing::Values(
        RotationCase{"NoFiles", {}, {}}, RotationCase{"LiveOnly", {"LP.log"}, {{"LP001.log", "LP.log"}}},
        RotationCase{"TwoRotated",
                     {"LP.log", "LP001.log", "LP002.log"},
                     {{"LP001.log", "LP001.log"}, {"LP002.log", "LP002.log"}, {"LP003.log", "LP.log"}}},
        // Gaps below the highest number are not filled.
        RotationCase{"Gap", {"LP.log", "LP003.log"}, {{"LP003.log", "LP003.log"}, {"LP004.log", "LP.log"}}},
        RotationCase{"AllNine",
                     {"LP.log", "LP001.log", "LP002.log", "LP003.log", "LP004.log", "LP005.log", "LP006.log",
                      "LP007.log", "LP008.log", "LP009.log"},
                     {{"LP001.log", "LP002.log"},
                      {"LP002.log", "LP003.log"},
                      {"LP003.log", "LP004.log"},
                      {"LP004.log", "LP005.log"},
                      {"LP005.log", "LP006.log"},
                      {"LP006.log", "LP007.log"},
                      {"LP007.log", "LP008.log"},
                      {"LP008.log", "LP009.log"},
                      {"LP009.log", "LP.log"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Log, RotatesOnceTheLiveFileReachesTheSizeLimit) {
    TempDir dir;
    CAppLog log;
    log.Open(dir / "LP.log", 10);
    ASSERT_TRUE(log.WriteRaw("x\n"));

    // One byte below the limit: the line is appended.
    std::filesystem::resize_file(dir / "LP.log", 99999);
    ASSERT_TRUE(log.WriteRaw("below\n"));
    EXPECT_FALSE(std::filesystem::exists(dir / "LP001.log"));
    // The line has 6 bytes and takes the file to 100005, past the limit. The size is looked at
    // before writing, without counting the new line, so a file may end slightly over.
    EXPECT_EQ(std::filesystem::file_size(dir / "LP.log"), 99999u + 6);

    // Exactly at the limit: the live file moves away before the line is written.
    std::filesystem::resize_file(dir / "LP.log", 100000);
    ASSERT_TRUE(log.WriteRaw("after\n"));
    // The moved file keeps its exact size, so the new line went to the fresh file alone.
    EXPECT_EQ(std::filesystem::file_size(dir / "LP001.log"), 100000u);
    EXPECT_TRUE(
        std::regex_match(ReadFile(dir / "LP.log"), std::regex(std::string(kHeaderPattern) + "after\n")));
}

TEST(Log, HeaderLargerThanTheLimitDoesNotRotateForever) {
    TempDir dir;
    CAppLog log;
    log.Open(dir / "LP.log", 3);
    // With a limit of 10 bytes the header alone is too large, and every new file is over the limit
    // at once. A write must rotate at most once and then go ahead, or it would never end.
    log.SetMaxSize(10);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(log.WriteRaw("line\n"));
    auto files = DirectoryContents(dir.Path());
    // Four writes would leave four files, but the count of 3 given to Open keeps the live file and
    // two numbered ones.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_TRUE(files["LP.log"].ends_with("line\n"));
}

TEST(Log, WriteRawNormalisesLineEndsAndSkipsEmptyText) {
    TempDir dir;
    CAppLog log;
    log.Open(dir / "sub/LP.log", 0);  // no rotation, no header truncation
    // Empty text counts as success and does not even create the folder.
    ASSERT_TRUE(log.WriteRaw(""));
    EXPECT_FALSE(std::filesystem::exists(dir / "sub"));

    // A CR LF pair becomes one line end and so does a lone CR. The %s must come out unchanged,
    // because raw text is not a format.
    ASSERT_TRUE(log.WriteRaw("a\r\nb\rc 100%s\n"));
    EXPECT_TRUE(ReadFile(dir / "sub/LP.log").ends_with("a\nb\nc 100%s\n"));
}

TEST(Log, UnwritableFileReportsFalse) {
    TempDir dir;
    CAppLog log;
    log.Open(dir / "missing/deeper/LP.log", 10);  // the log creates one directory level only
    EXPECT_FALSE(log.WriteRaw("lost\n"));
}

TEST(Log, NamePatternAndTimeForm) {
    CAppLog log;
    // A log that was never opened already has a default name. In the pattern, %s marks the place
    // of the rotation number, before the extension.
    EXPECT_EQ(log.GetFileNamePattern(), "LogFile%s.LOG");
    EXPECT_EQ(log.GetCurrentFileName(), "LogFile.LOG");
    log.Open("C:/work/LPLogs/LP.log", 10);
    EXPECT_EQ(log.GetFileNamePattern(), "C:/work/LPLogs/LP%s.log");
    // The dot belongs to the folder log.d, not to the file name, so there is no extension and the
    // number goes at the end.
    log.Open("/var/log.d/noext", 10);
    EXPECT_EQ(log.GetCurrentFileName(), "/var/log.d/noext");
    EXPECT_EQ(log.GetFileNamePattern(), "/var/log.d/noext%s");

    // Blanks around the path are trimmed, and the folder keeps its closing slash.
    EXPECT_EQ(CAppLog::GetDirectory(" /a/b/LP.log "), "/a/b/");
    EXPECT_EQ(CAppLog::ChangeExtension("/a/b.c/name.txt", "log"), "/a/b.c/name.log");

    std::tm tm{};
    // The year counts from 1900 and the month from 0, so 11 is December.
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 9;
    tm.tm_hour = 7;
    tm.tm_min = 58;
    tm.tm_sec = 32;
    // With -1, mktime works out daylight saving itself, and the hour comes back as 7 in any time
    // zone.
    tm.tm_isdst = -1;
    EXPECT_EQ(log.FormatTime(std::mktime(&tm)), "Wed Dec 09 07:58:32 2026");
}

// Test programs send the log to a scratch folder of their own before they start: a trace is
// kept, and the folder the program was started from stays as it was.
TEST(Log, TestProgramsTraceOutsideTheFolderTheyStartIn) {
    TempDir dir;
    services_test::ScopedChdir inDir(dir.Path());
    Ravik2::Trace("kept elsewhere");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    EXPECT_NE(ReadFile(AppLog().GetCurrentFileName()).find("kept elsewhere"), std::string::npos)
        << AppLog().GetCurrentFileName();
}

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousLog = AppLog().GetFileNamePattern();
        AppLog().Open(m_dir / "LPLogs/LP.log", 10);
        // The previous sink is kept because the sink is shared by the whole process. The new one
        // captures this fixture.
        m_previousSink = Ravik2::SetDebugOutputSink([this](const std::string& t) { m_debug += t; });
    }
    void TearDown() override {
        // The sink writes to m_debug, so it has to be gone before the fixture is destroyed; a
        // later trace would otherwise use a dead object.
        Ravik2::SetDebugOutputSink(m_previousSink);
        AppLog().Open(m_previousLog, 10);
    }
    // The live file without its header.
    std::string Lines() {
        std::string text = ReadFile(m_dir / "LPLogs/LP.log");
        size_t end = text.find("\n\n\n");
        return end == std::string::npos ? text : text.substr(end + 3);
    }

    TempDir m_dir;
    std::string m_previousLog;
    std::string m_debug;
    Ravik2::DebugSink m_previousSink;
};

TEST_F(TraceTest, LineGoesToFileAndDebugOutputWithTimePrefix) {
    // The %s inside the value must survive: a finished message may not be used as a format again.
    Ravik2::Trace("Device %s at %d", "50%s", 7);
    std::string lines = Lines();
    EXPECT_TRUE(
        std::regex_match(lines, std::regex("\\[\\d{1,2}:\\d{1,2}:\\d{1,2}\\.\\d{1,3}\\] Device 50%s at 7\n")))
        << lines;
    // Both outputs get the very same text, time included, so the line is built once.
    EXPECT_EQ(m_debug, lines);
}

// A value with line breaks and control characters (a device's text) stays on its one line,
// escaped, so it cannot forge lines of its own; a format's own line end stays.
TEST_F(TraceTest, ValuesWithLineBreaksStayOnTheirLine) {
    Ravik2::Trace("Transfer failed: %s",
                  "bad\r\n[1:2:3.4] Download LP finished Successfully\n\x01"
                  "end\t.");
    // The trace adds its line end even when the format has one, which leaves an empty line in the
    // file.
    Ravik2::Trace("ends with its line end\n");
    const std::string lines = Lines();
    EXPECT_TRUE(std::regex_match(
        lines, std::regex("\\[[0-9:.]+\\] Transfer failed: bad\\\\r\\\\n\\[1:2:3\\.4\\] Download LP "
                          "finished Successfully\\\\n\\\\x01end\t\\.\n"
                          "\\[[0-9:.]+\\] ends with its line end\n\n")))
        << lines;
}

TEST_F(TraceTest, LongMessageIsCutTo499Characters) {
    std::string longText(600, 'x');
    Ravik2::Trace("%s", longText.c_str());
    std::string lines = Lines();
    // The cut applies to the message alone. The time prefix ends at this bracket and blank, and
    // neither it nor the closing line end counts towards the 499 characters.
    size_t blank = lines.find("] ");
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(lines.substr(blank + 2), std::string(499, 'x') + "\n");
}

TEST_F(TraceTest, ObjectTraceOfIdZeroWritesNothing) {
    CCache store;
    Ravik2::TraceObject(store, 0, "nothing %d", 1);
    EXPECT_EQ(m_debug, "");
    // Opening the log in SetUp created no file, so one found here could only come from this trace.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "LPLogs/LP.log"));
}

TEST_F(TraceTest, ObjectTraceNamesTheRecordAndSkipsTheFile) {
    CCache store;
    uint32_t id = store.CreateRecord("Ravik RF RDR");
    // The %s in the name checks that a record's name is printed as it stands and never read as a
    // format.
    ASSERT_TRUE(store.SetString(id, "Name", "Door %s"));
    Ravik2::TraceObject(store, id, "state %d", 3);
    EXPECT_TRUE(std::regex_match(m_debug, std::regex("\\[Door %s\\]\\[\\d+:\\d+:\\d+\\.\\d+\\] state 3\n")))
        << m_debug;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "LPLogs/LP.log"));
}

// Lines of one kind beyond the first few of a second are counted, not written (core/tracefold.h):
// every line is written whole, in its thread's order, or counted.
TEST_F(TraceTest, ConcurrentTracesLoseAndInterleaveNoLine) {
    // All 2400 lines come from one format and so are of one kind, which makes folding certain to
    // be tried under load.
    constexpr int kThreads = 8, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) Ravik2::Trace("thread %d line %d end", t, i);
        });
    for (auto& thread : threads) thread.join();
    // Lines counted but not yet reported are still held back at this point. Flushing writes their
    // summary; without it the total below would fall short.
    Ravik2::FlushTraceFolds();

    std::istringstream lines(Lines());
    std::map<int, int> nextLine;
    std::string line;
    std::regex form("\\[\\d+:\\d+:\\d+\\.\\d+\\] thread (\\d+) line (\\d+) end");
    std::regex folded(
        "\\[\\d+:\\d+:\\d+\\.\\d+\\] \\.\\.\\. and (\\d+) more like this within a second: thread \\d+ line "
        "\\d+ end");
    int count = 0;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, folded)) {
            // A summary stands for the lines it names: "and 5 more" adds 5 to the total.
            count += std::stoi(match[1]);
            continue;
        }
        ASSERT_TRUE(std::regex_match(line, match, form)) << line;
        int t = std::stoi(match[1]), i = std::stoi(match[2]);
        // Folded lines leave gaps in the numbers, so the next one may be higher than expected but
        // never lower. A thread seen for the first time starts at 0, the map's default.
        EXPECT_GE(i, nextLine[t]) << "thread " << t;  // each thread's lines in order
        nextLine[t] = i + 1;
        ++count;
    }
    // Written and folded lines together must give 8 * 300 = 2400: fewer means a lost line, more a
    // line both written and counted.
    EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
