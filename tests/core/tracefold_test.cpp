// Folding of repeated log lines: the first lines of a kind in a second are written, the rest
// counted into one line when the second is over; no line is lost from the count.
#include "core/tracefold.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/debugout.h"
#include "core/log.h"

namespace {

using Ravik2::CTraceFold;

const char kSend[] = "Send Request: %s";
const char kFailed[] = "CUcp::Send failed. Error returned %d";

// 1,000 devices' requests and failures, interleaved, 2 ms apart on an injected clock: each
// second writes three lines of each kind and one count line per kind.
TEST(TraceFold, InterleavedKindsKeepTheirCounts) {
    uint64_t now = 0;
    CTraceFold fold([&now] { return now; });
    int written[2] = {0, 0}, counted[2] = {0, 0};
    std::vector<std::string> summaries;
    const auto take = [&] {
        for (const std::string& summary : summaries) {
            std::smatch match;
            ASSERT_TRUE(std::regex_search(
                summary, match, std::regex(R"(^\.\.\. and (\d+) more like this within a second: (\S+) )")))
                << summary;
            counted[match[2] == "Send" ? 0 : 1] += std::stoi(match[1]);
        }
        summaries.clear();
    };
    for (int device = 0; device < 1000; ++device, now += 2) {
        written[0] += fold.Admit(kSend, "Send Request: device " + std::to_string(device), summaries);
        take();
        written[1] += fold.Admit(kFailed, "CUcp::Send failed. Error returned 101", summaries);
        take();
    }
    fold.Flush(summaries);
    take();
    for (int kind = 0; kind < 2; ++kind) {
        EXPECT_EQ(written[kind], 2 * CTraceFold::kShown) << kind;  // two seconds, three lines each
        EXPECT_EQ(written[kind] + counted[kind], 1000) << kind;
    }
}

// Lines further apart than a second, or of different kinds, are all written.
TEST(TraceFold, SparseLinesAreWritten) {
    uint64_t now = 0;
    CTraceFold fold([&now] { return now; });
    std::vector<std::string> summaries;
    for (int i = 0; i < 10; ++i, now += CTraceFold::kWindowMs) EXPECT_TRUE(fold.Admit(kSend, "x", summaries));
    const char* kinds[] = {"a %d", "b %d", "c %d", "d %d", "e %d"};
    for (const char* kind : kinds) EXPECT_TRUE(fold.Admit(kind, "y", summaries));
    fold.Flush(summaries);
    EXPECT_TRUE(summaries.empty());
}

// Through Trace into the application log: the file holds every line or its count.
TEST(TraceFold, TheLogFileKeepsTheCount) {
    const std::string folder = ::testing::TempDir() + "/tracefold";
    std::filesystem::remove_all(folder);
    const std::string path = folder + "/LP.log";
    const std::string previous = AppLog().GetCurrentFileName();
    AppLog().Open(path, 10);
    Ravik2::FlushTraceFolds();
    for (int i = 0; i < 500; ++i) Ravik2::Trace("Fold test line %d", i);
    Ravik2::FlushTraceFolds();
    std::ifstream in(path);
    int lines = 0, counted = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match,
                              std::regex(R"(and (\d+) more like this within a second: Fold test line)")))
            counted += std::stoi(match[1]);
        else if (line.find("Fold test line") != std::string::npos)
            ++lines;
    }
    EXPECT_EQ(lines + counted, 500);
    EXPECT_LT(lines, 500);
    AppLog().Open(previous, 10);
}

}  // namespace
