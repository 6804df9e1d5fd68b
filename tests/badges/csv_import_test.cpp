// The CSV import of badge lists: files as office suites export them (python3's csv module,
// quoted only where needed, CRLF), in UTF-8 or Windows-1252, with lines that cannot become
// badges; the badges are read back from the saved store by the independent store reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>
#include <atomic>
#include <memory>
#include <thread>

#include "badges/badgestext.h"
#include "badges/csvimport.h"
#include "badges/sheetrow.h"
#include "core/badgeids.h"
#include "core/cache.h"
#include "core/debugout.h"
#include "core/hextext.h"
#include "core/tracefold.h"
#include "sheet_fixture.h"
#include "support/store_reader.h"

namespace {

using namespace sheettest;

// Collects the trace lines (without their time prefix) while it lives.
class TraceLines {
public:
    TraceLines() {
        // The log's counts of repeated lines still open from an earlier test would otherwise
        // come out here, once their second is over: they go to the log before the capture.
        Ravik2::FlushTraceFolds();
        m_previous = Ravik2::SetDebugOutputSink([this](const std::string& line) {
            const size_t start = line.find("] ");
            std::string text = start == std::string::npos ? line : line.substr(start + 2);
            while (!text.empty() && text.back() == '\n') text.pop_back();
            lines.push_back(text);
        });
    }
    ~TraceLines() { Ravik2::SetDebugOutputSink(m_previous); }
    std::vector<std::string> lines;

private:
    Ravik2::DebugSink m_previous;
};

// Writes rows with python3's csv writer in the encoding given (a BOM first for "utf-8-sig").
void WriteCsv(const std::string& path, const std::string& encoding, const std::string& rowsLiteral) {
    WriteAll(path + ".py", "import csv,sys\nwith open(sys.argv[1], 'w', newline='', encoding='" + encoding +
                               "') as f:\n    csv.writer(f).writerows(" + rowsLiteral + ")\n");
    Run("/usr/bin/python3 '" + path + ".py' '" + path + "'");
}

// The badges of a saved store: Neuron -> Name (UTF-8 of the latin-1 bytes), checking each
// badge's form on the way.
std::map<std::string, std::string> SavedBadges(const std::string& file) {
    std::map<std::string, std::string> badges;
    for (const auto& [id, fields] : testsupport::ReadStoreFile(file)) {
        if (fields.count("ProgramId") == 0 || fields.at("ProgramId") != "RavikBadge") continue;
        EXPECT_EQ(fields.at("Expiry"), "255") << id;
        EXPECT_EQ(fields.at("Groups"), "") << id;
        badges[fields.at("Neuron")] = fields.at("Name");
    }
    return badges;
}

std::string Utf8OfLatin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

class CsvImport : public ::testing::Test {
protected:
    // A store of one badge, "Stored" with RFID AA.
    void SetUp() override {
        WriteAll(m_dir / "LPDB.txt",
                 "[1]\r\nProgramId=System\r\nLastID=1001\r\n\r\n"
                 "[1001]\r\nProgramId=RavikBadge\r\nName=Stored\r\nNeuron=0000000000AA\r\nExpiry="
                 "255\r\nGroups=\r\n\r\n");
        m_store = std::make_unique<CCache>();
        ASSERT_TRUE(m_store->Load(m_dir / "LPDB.txt"));
    }
    // Imports the file into the store, saves it and gives the counts.
    Badges::ImportCounts Import(const std::string& file) {
        Badges::CCsvImport import;
        EXPECT_TRUE(import.Open(file)) << import.Reason();
        const Badges::ImportCounts counts = import.Run(*m_store);
        EXPECT_TRUE(m_store->Save());
        return counts;
    }
    TempDir m_dir;
    std::unique_ptr<CCache> m_store;
};

TEST_F(CsvImport, OfficeExportsInEveryEncoding) {
    struct Case {
        std::string encoding, rows;
        std::map<std::string, std::string> badges;  // Neuron -> Name as Windows-1252 bytes
    };
    const Case cases[] = {
        {"utf-8-sig", "[['J\\u00fcrgen \\u20ac', '00A1B2C3']]", {{"000000A1B2C3", "J\xfcrgen \x80"}}},
        {"utf-8",
         "[['Zo\\u00eb', 'a1'], ['Plain', 'B2']]",
         {{"0000000000A1", "Zo\xeb"}, {"0000000000B2", "Plain"}}},
        {"cp1252", "[['J\\u00fcrgen', '123456789abc']]", {{"123456789ABC", "J\xfcrgen"}}},
        {"cp1252",
         "[['Smith, John', ' 00a1b2 '], ['Say \"hi\"', '\\t0C ']]",
         {{"00000000A1B2", "Smith, John"}, {"00000000000C", "Say \"hi\""}}},
        {"utf-8", "[['One', 'FFFFFFFFFFFF', 'x', 'y']]", {{"FFFFFFFFFFFF", "One"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding + " " + c.rows);
        SetUp();
        WriteCsv(m_dir / "list.csv", c.encoding, c.rows);
        const Badges::ImportCounts counts = Import(m_dir / "list.csv");
        EXPECT_EQ(counts.imported, static_cast<int>(c.badges.size()));
        EXPECT_EQ(counts.skipped, 0);
        std::map<std::string, std::string> expected = {{"0000000000AA", "Stored"}};
        for (const auto& [neuron, name] : c.badges) expected[neuron] = Utf8OfLatin1(name);
        EXPECT_EQ(SavedBadges(m_dir / "LPDB.txt"), expected);
    }
}

// Lines that cannot become badges are skipped with a trace line; the rest is imported.
TEST_F(CsvImport, SkippedLinesAndTheirTraces) {
    WriteCsv(
        m_dir / "list.csv", "utf-8",
        "[['Name', 'RFID'], ['Lone'], ['Four', '0D', 'extra', 'more'], ['Date', '2024-01-01'],"
        " ['Sci', '1.23457E+11'], ['Hex', '0x12'], ['Empty', ''], ['Long', '1234567890ABC'],"
        " ['Again', '0d'], ['Old', 'aa'], ['Greek \\u03a9', '0E'], ['', '0F'], ['Zero', '0'],"
        " ['Zeros', '000000000000'], ['Line\\nBreak', '00C1'], ['Tab\\tName', '00C2'],"
        " ['Esc\\x1bName', '00C3'], ['Del\\x7fName', '00C4'], ['Ok', '00C5', 'a\\nb'], ['Last', '00C6']]");
    TraceLines traces;
    const Badges::ImportCounts counts = Import(m_dir / "list.csv");
    EXPECT_EQ(counts.imported, 2);
    EXPECT_EQ(counts.skipped, 20);  // 22 lines: a cell's line break makes two
    EXPECT_EQ(SavedBadges(m_dir / "LPDB.txt"),
              (std::map<std::string, std::string>{
                  {"0000000000AA", "Stored"}, {"00000000000D", "Four"}, {"0000000000C6", "Last"}}));
    const std::string rfid = "is no badge RFID (1 to 12 hexadecimal digits, the last 8 not all 0)";
    const std::string control = "the name is empty or holds a control character";
    const std::vector<std::string> expected = {
        "line 1: \"RFID\" " + rfid,
        "line 2 contains wrong number of fields (1)",
        "line 4: \"2024-01-01\" " + rfid,
        "line 5: \"1.23457E+11\" " + rfid,
        "line 6: \"0x12\" " + rfid,
        "line 7: \"\" " + rfid,
        "line 8: \"1234567890ABC\" " + rfid,
        "line 11: the name \"Greek \xce\xa9\" holds a character Windows-1252 cannot hold",
        "line 12: " + control,
        "line 13: \"0\" " + rfid,
        "line 14: \"000000000000\" " + rfid,
        "line 15 ends inside a quoted field",
        "line 16 continues a quoted field of the line before",
        "line 17: " + control,
        "line 18: " + control,
        "line 19: " + control,
        "line 20 ends inside a quoted field",
        "line 21 continues a quoted field of the line before",
        "Duplicate id, badge Four already uses this neuron.",
        "Duplicate id, badge Stored already uses this neuron.",
    };
    EXPECT_EQ(traces.lines, expected);
}

// A line of millions of separators is skipped without splitting it, and a file that is no
// regular file or is a workbook is refused before anything of it is imported.
TEST_F(CsvImport, HugeLinesAndFilesThatAreNoText) {
    WriteAll(m_dir / "commas.csv", "Ann,0A\r\n" + std::string(3 << 20, ',') + "\r\nBob,0B\r\n");
    TraceLines traces;
    const Badges::ImportCounts counts = Import(m_dir / "commas.csv");
    EXPECT_EQ(counts.imported, 2);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(traces.lines, std::vector<std::string>{"line 2 is longer than 65536 bytes"});

    ASSERT_EQ(::mkfifo((m_dir / "pipe.csv").c_str(), 0600), 0);
    ::mkdir((m_dir / "folder.csv").c_str(), 0700);
    WriteAll(m_dir / "book.csv",
             std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x01'));
    const std::pair<std::string, int> refused[] = {
        {"pipe.csv", Badges::IDS_IMPORT_UNREADABLE},  // opened for reading, it would wait for a writer
        {"folder.csv", Badges::IDS_IMPORT_UNREADABLE},
        {"book.csv", Badges::IDS_IMPORT_WORKBOOK},
    };
    for (const auto& [name, textId] : refused) {
        Badges::CCsvImport import;
        EXPECT_FALSE(import.Open(m_dir / name)) << name;
        EXPECT_EQ(import.TextId(), textId) << name;
    }
}

TEST_F(CsvImport, FilesThatAreRefusedWhole) {
    Badges::CCsvImport import;
    EXPECT_FALSE(import.Open(m_dir / "missing.csv"));
    EXPECT_EQ(import.TextId(), Badges::IDS_IMPORT_UNREADABLE);
    EXPECT_EQ(import.Reason(), "Error in opening file: No such file or directory\n");

    WriteCsv(m_dir / "utf16.csv", "utf-16", "[['Ann', '01'], ['Bob', '02']]");
    EXPECT_FALSE(import.Open(m_dir / "utf16.csv"));
    EXPECT_EQ(import.TextId(), Badges::IDS_IMPORT_NUL_BYTES);
    EXPECT_EQ(import.Lines(), 0);
    EXPECT_EQ(import.Run(*m_store).imported, 0);

    // A ";" file reads as one field a line: every line is skipped.
    WriteAll(m_dir / "semi.csv", "Ann;01\r\nBob;02\r\n");
    ASSERT_TRUE(import.Open(m_dir / "semi.csv"));
    EXPECT_EQ(import.Lines(), 2);
    const Badges::ImportCounts counts = import.Run(*m_store);
    EXPECT_EQ(counts.imported, 0);
    EXPECT_EQ(counts.skipped, 2);
}

// Stopped while it makes the badges, the import removes those it made: the store is as it was.
// Whether the stop comes before the last badge is up to the threads; either way the store holds
// all of the list or none of it.
TEST_F(CsvImport, StoppedWhileStoringLeavesTheStoreAsItWas) {
    std::string text;
    for (int i = 1; i <= 20000; ++i)
        text += "Visitor " + std::to_string(i) + "," + std::to_string(0x100000 + i) + "\r\n";
    WriteAll(m_dir / "list.csv", text);
    std::string before;
    ASSERT_TRUE(m_store->Serialize(before));
    bool rolledBack = false;
    for (int attempt = 0; attempt < 5 && !rolledBack; ++attempt) {
        Badges::CCsvImport import;
        Badges::ImportProgress progress;
        ASSERT_TRUE(import.Open(m_dir / "list.csv", &progress));
        ASSERT_TRUE(import.Parse(&progress));
        std::thread stopper([&] {
            while (progress.badges < 10) std::this_thread::yield();
            progress.stop = true;
        });
        Badges::ImportCounts counts;
        const bool stored = import.Store(*m_store, counts, &progress);
        progress.badges = 10;  // the stopper ends also when the import ended first
        stopper.join();
        std::string after;
        ASSERT_TRUE(m_store->Serialize(after));
        if (stored) {
            EXPECT_EQ(counts.imported, 20000);
            SetUp();
            continue;
        }
        rolledBack = true;
        EXPECT_EQ(import.TextId(), 0);
        EXPECT_EQ(after, before);
    }
    EXPECT_TRUE(rolledBack);
}

// The session saves from snapshots taken while an import runs on a worker: every snapshot
// holds each badge whole (name, RFID and expiry) or not at all, so a program killed in the
// middle of an import leaves no half-made badge in its file.
TEST_F(CsvImport, SnapshotsDuringAnImportHoldWholeBadges) {
    std::string text;
    for (int i = 1; i <= 20000; ++i)
        text += "Visitor " + std::to_string(i) + "," + std::to_string(0x100000 + i) + "\r\n";
    WriteAll(m_dir / "list.csv", text);
    Badges::CCsvImport import;
    ASSERT_TRUE(import.Open(m_dir / "list.csv"));
    ASSERT_TRUE(import.Parse());
    std::atomic<bool> done{false};
    Badges::ImportCounts counts;
    std::thread worker([&] {
        import.Store(*m_store, counts);
        done = true;
    });
    int snapshots = 0, partial = 0;
    for (bool last = false; !last;) {
        last = done;
        CStoreSnapshot snapshot;
        if (!m_store->TakeSnapshot(snapshot)) continue;
        ++snapshots;
        // Each record's lines, checked at the blank line that ends it.
        std::string record;
        for (size_t start = 0; start < snapshot.text.size();) {
            size_t end = snapshot.text.find("\r\n", start);
            if (end == std::string::npos) end = snapshot.text.size();
            const std::string line = snapshot.text.substr(start, end - start);
            start = end + 2;
            if (!line.empty()) {
                record += line + "\n";
                continue;
            }
            const bool named = record.find("\nName=") != std::string::npos;
            const bool whole = named && record.find("\nNeuron=0000") != std::string::npos &&
                               record.find("\nExpiry=255\n") != std::string::npos;
            if (record.find("ProgramId=RavikBadge\n") != std::string::npos && !whole) ++partial;
            record.clear();
        }
    }
    worker.join();
    EXPECT_EQ(counts.imported, 20000);
    EXPECT_GE(snapshots, 1);
    EXPECT_EQ(partial, 0);
}

// The import makes its badges in one batch: the saved store is the one that making each badge
// on its own gives, as a plain reading of each line and the store's CreateRecord make them.
TEST_F(CsvImport, SameStoreAsBadgesAddedOneByOne) {
    const auto oneByOne = [](CCache& store, const std::vector<std::string>& lines) {
        Badges::ImportCounts counts;
        std::vector<std::string> fields;
        for (const std::string& line : lines) {
            Badges::Sheet::SplitRow(line, ",", fields);
            std::string neuron;
            uint32_t id = 0;
            if (fields.size() >= 2 && Badges::NeuronOfField(fields[1], neuron) &&
                Badges::IsBadgeName(fields[0]) && !Ravik2::BadgeIdHolder(store, Ravik2::HexToUInt64(neuron)))
                id = store.CreateRecord("RavikBadge",
                                        {{"Name", fields[0]}, {"Neuron", neuron}, {"Expiry", "255"}});
            ++(id != 0 ? counts.imported : counts.skipped);
        }
        return counts;
    };
    const std::string longName(1000, 'N');
    const std::vector<std::string> lists[] = {
        // names the store makes unique, in any case, and names it would make
        {"Guest,10", "guest,11", "Guest_1,12", "GUEST,13", "Stored,14", "Stored_1,15", "Guest_2,16",
         "Guest_2,17"},
        // RFIDs taken (by the stored badge, by its low 32 bits, earlier in the list); lines
        // that are no badge
        {"A,AA", "B,1000000000AA", "C,20", "D,020", "E", "F,xyz", ",21", "G,0", "H\x01I,22", "J,23,extra",
         "K,1234567890ABC", "L,100000000000"},
        // names and RFIDs at their limits
        {longName + ",FFFFFFFFFFFF", longName + ",FFFFFFFFFFFE", "x,1", "\"Smith, John\",30", "\" \",31",
         "\"Say \"\"hi\"\"\",32", "\xE9t\xE9,33"},
    };
    for (const auto& lines : lists) {
        SCOPED_TRACE(lines.front());
        SetUp();
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        WriteAll(m_dir / "list.csv", text);
        CCache single;
        ASSERT_TRUE(single.Load(m_dir / "LPDB.txt"));
        const Badges::ImportCounts expected = oneByOne(single, lines);
        const Badges::ImportCounts counts = Import(m_dir / "list.csv");
        EXPECT_EQ(counts.imported, expected.imported);
        EXPECT_EQ(counts.skipped, expected.skipped);
        std::string saved;
        ASSERT_TRUE(single.Serialize(saved));
        EXPECT_EQ(ReadAll(m_dir / "LPDB.txt"), saved);
        EXPECT_EQ(m_store->GetChangeCount(), single.GetChangeCount());
    }
}

TEST(CsvImportRfid, FieldsAndTheirNeurons) {
    const std::pair<std::string, std::string> accepted[] = {{"1", "000000000001"},
                                                            {" 00a1 ", "0000000000A1"},
                                                            {"\tFfFf\t", "00000000FFFF"},
                                                            {"123456789012", "123456789012"}};
    std::string neuron;
    for (const auto& [field, expected] : accepted) {
        EXPECT_TRUE(Badges::NeuronOfField(field, neuron)) << field;
        EXPECT_EQ(neuron, expected);
    }
    for (const std::string field :
         {"", "  ", "RFID", "0x12", "1 2", "-1", "+1", "1234567890123", "1.5", "0", "000000000000"})
        EXPECT_FALSE(Badges::NeuronOfField(field, neuron)) << field;
}

}  // namespace
