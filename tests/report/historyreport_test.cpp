// The history report holds the events the history file holds: none invented from slots past
// the file's end or from the zero-filled slots after a bank's last event; a short file is told.
#include "report/historyreport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "fakeshell.h"
#include "images.h"
#include "tempdir.h"

namespace {

using Bytes8 = std::vector<uint8_t>;

void PutU32(Bytes8& bytes, size_t offset, uint32_t value) {
    if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
    std::memcpy(bytes.data() + offset, &value, 4);
}

// A history file of `size` zero bytes with the magic and an event of `code` in each given slot
// (an offset of a record).
Bytes8 History(size_t size, std::initializer_list<std::pair<size_t, uint32_t>> events) {
    Bytes8 bytes(size, 0);
    PutU32(bytes, 0, Ravik2::kImageMagic);
    for (const auto& [offset, code] : events) {
        PutU32(bytes, offset, code << 1);
        PutU32(bytes, offset + 4, 0x10);
    }
    return bytes;
}

// The Event texts of the report's rows, in order.
std::vector<std::string> Events(const std::string& xml) {
    static const std::regex row("<HistoryTable Index='([0-9]+)'[^\n]* Event='([^']*)'");
    std::vector<std::string> events;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), row); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1], std::to_string(events.size() + 1)) << "Index runs without gaps";
        events.push_back((*it)[2]);
    }
    return events;
}

TEST(HistoryReport, HoldsOnlyTheEventsOfTheFile) {
    constexpr size_t kA = Zorede::kHistoryBankA;
    constexpr size_t kB = Zorede::kHistoryBankB;
    struct Case {
        const char* what;
        Bytes8 history;
        std::vector<std::string> events;
    };
    Bytes8 halfRecord = History(kA + 16, {{kA, 1}});
    halfRecord.insert(halfRecord.end(), {4, 0, 0, 0, 0x10, 0, 0, 0});  // a record cut in its middle
    const Case cases[] = {
        {"cut after its first event", History(kA + 16, {{kA, 1}}), {"Button1"}},
        {"one event, then zeros to 700 bytes", History(700, {{kA, 1}}), {"Button1"}},
        {"a record cut short at the end", halfRecord, {"Button1"}},
        {"full length, zeros after each bank's event",
         History(Zorede::kHistorySize, {{kB, 2}, {kA, 1}}),
         {"Button2", "Button1"}},
        {"a zero slot between events stays an event",
         History(Zorede::kHistorySize, {{kA, 1}, {kA + 32, 2}}),
         {"Button1", "", "Button2"}},
        {"the magic only", History(4, {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FakeShell shell;
        ASSERT_TRUE(WriteHistory(c.history, dir.path, shell));
        const std::vector<std::string> events = Events(ReadAll(dir.File("History.xml")));
        EXPECT_EQ(events, c.events);
        // A history shorter than a whole one is told, with the records read from it.
        std::vector<std::string> note;
        if (c.history.size() < Zorede::kHistorySize)
            note.push_back("The history file holds " + std::to_string(c.history.size()) +
                           " bytes, less than a whole history (131072 bytes): the transfer ended early. The "
                           "report lists the " +
                           std::to_string(events.size()) + " records that were read.");
        EXPECT_EQ(shell.messages, note);
        EXPECT_EQ(shell.opened, std::vector<std::string>{dir.File("History.xml")});
    }
}

TEST(HistoryReport, FileShorterThanItsHeaderIsRefused) {
    for (size_t size : {0, 3}) {
        SCOPED_TRACE(size);
        TempDir dir;
        FakeShell shell;
        EXPECT_FALSE(WriteHistory(Bytes8(size, 0x55), dir.path, shell));
        EXPECT_EQ(shell.messages,
                  std::vector<std::string>{"The history file holds only " + std::to_string(size) +
                                           " bytes, too few for its header: no report was made."});
        EXPECT_TRUE(shell.opened.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.File("History.xml")));
    }
}

}  // namespace
