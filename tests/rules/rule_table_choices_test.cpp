// What the rule tables offer: their column widths, and the Device choices of every event and
// data value, for the RF table of master A and for the ESPA table (devices of every RF-reader
// master); a list with nothing to offer shows 147 instead.
#include <gtest/gtest.h>

#include <climits>

#include "rule_fixture.h"
#include "rules/rulechoices.h"

namespace rulestest {
namespace {

using Rules::TableKind;

std::string Names(const std::vector<Rules::DeviceChoice>& choices) {
    std::string out;
    for (const auto& choice : choices) out += (out.empty() ? "" : ",") + choice.name;
    return out;
}

// The viewport (the client area) made exactly clientWidth wide.
template <class D>
void SetClientWidth(D& d, int clientWidth) {
    d.table->resize(clientWidth + d.table->width() - d.Viewport()->width(), d.table->height());
    ASSERT_EQ(d.Viewport()->width(), clientWidth);
}

TEST(RuleTableChoices, ColumnWidthsFollowTheClientWidth) {
    CCache store;
    Site::Make(store);
    RfDialog rf(store, 0);
    rf.Show();
    SetClientWidth(rf, 600);
    std::vector<int> widths;
    for (int column = 0; column < rf.table->columnCount(); ++column)
        widths.push_back(rf.table->columnWidth(column));
    EXPECT_EQ(widths, (std::vector<int>{100, 100, 130, 170, 60, 40}));

    EspaDialog espa(store, 0);
    espa.Show();
    SetClientWidth(espa, 700);
    widths.clear();
    for (int column = 0; column < espa.table->columnCount(); ++column)
        widths.push_back(espa.table->columnWidth(column));
    EXPECT_EQ(widths, (std::vector<int>{100, 100, 130, 230, 60, 40, 40}));
    std::vector<std::string> headings;
    for (int column = 0; column < espa.table->columnCount(); ++column)
        headings.push_back(espa.table->horizontalHeaderItem(column)->text().toStdString());
    EXPECT_EQ(headings, (std::vector<std::string>{"Name", "Event", "Event Data", "Device", "Time Frame",
                                                  "Badges", "Pagers"}));
}

TEST(RuleTableChoices, DeviceChoicesOfEveryEventAndDataValue) {
    CCache store;
    const Site s = Site::Make(store);
    const std::string any = "<Any Device>,";
    const std::string aAll = "Slave A,IR A,RDU A,Prox A,Wiegand A,IO A,LFM A,LFS A";
    struct Case {
        int event, data;
        std::string rf;    // the RF table of master A
        std::string espa;  // the ESPA table: master A's entries, then master B's
    };
    const Case cases[] = {
        {1, 0, any + "Reader A,Slave A,IR A,RDU A", any + "Reader A,Slave A,IR A,RDU A,Reader B,IR B"},
        {2, 1, any + "Reader A,Slave A,IR A", any + "Reader A,Slave A,IR A,Reader B,IR B"},
        {3, 0, "LFM A,LF One,LF Two", "LFM A,LF One,LF Two"},
        {4, 1, any + "Reader A,Slave A,IR A", any + "Reader A,Slave A,IR A,Reader B,IR B"},
        {5, 255, any + "Prox A,Wiegand A", any + "Prox A,Wiegand A,Prox B"},
        {6, -1, any + "Reader A,Slave A,IR A,Prox A",
         any + "Reader A,Slave A,IR A,Prox A,Reader B,IR B,Prox B"},
        {7, 1, "", ""},
        {8, 8, any + "Reader A", any + "Reader A,Reader B"},
        {8, 2, any + "Reader A,Slave A,IR A,RDU A,IO A,LFM A,LFS A",
         any + "Reader A,Slave A,IR A,RDU A,IO A,LFM A,LFS A,Reader B,IR B"},
        {8, 3, any + "Reader A," + aAll, any + "Reader A," + aAll + ",Reader B,IR B,Prox B"},
        {8, 5, any + aAll, any + aAll + ",IR B,Prox B"},
        {8, 12, any + "Reader A,Slave A", any + "Reader A,Slave A,Reader B"},
        {8, 255, any + "Reader A," + aAll, any + "Reader A," + aAll + ",Reader B,IR B,Prox B"},
        {8, 7, "<Any Device>", "<Any Device>"},
        {8, -1, "<Any Device>", "<Any Device>"},
        {9, -1, "", ""},
        {11, 1, "", ""},
        {13, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("event " + std::to_string(c.event) + " data " + std::to_string(c.data));
        EXPECT_EQ(Names(Rules::DeviceChoices(store, TableKind::Rf, s.readerA, c.event, c.data)), c.rf);
        EXPECT_EQ(Names(Rules::DeviceChoices(store, TableKind::Espa, s.espa, c.event, c.data)), c.espa);
    }
    // Each entry carries its record; "<Any Device>" stands for any device.
    const auto button = Rules::DeviceChoices(store, TableKind::Espa, s.espa, 1, 0);
    std::vector<uint32_t> ids;
    for (const auto& choice : button) ids.push_back(choice.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{Rules::kAnyDevice, s.readerA, s.slaveA, s.irA, s.rduA, s.readerB,
                                          s.irB}));
    // Without a master there is no device to offer.
    for (TableKind kind : {TableKind::Rf, TableKind::Espa}) {
        EXPECT_EQ(Names(Rules::DeviceChoices(store, kind, 0, 1, 0)), "<Any Device>");
        EXPECT_EQ(Names(Rules::DeviceChoices(store, kind, 0, 3, 0)), "");
    }
}

TEST(RuleTableChoices, EspaChoicesFollowTheStoreOrderOfTheMasters) {
    CCache store;
    // The smallest store: A with an RF slave S1, B with an IR reader S2.
    store.CreateRecord("System");
    const uint32_t a = Make(store, "Ravik RF RDR", {{"Name", "A"}});
    const uint32_t b = Make(store, "Ravik RF RDR", {{"Name", "B"}});
    Make(store, "Ravik IR RDR", {{"Name", "S2"}, {"MasterId", std::to_string(b)}});
    Make(store, "Ravik RF Slave", {{"Name", "S1"}, {"MasterId", std::to_string(a)}});
    const uint32_t espa = Make(store, "Ravik ESPA", {{"Name", "E"}});
    EXPECT_EQ(Names(Rules::DeviceChoices(store, TableKind::Espa, espa, 1, 1)), "<Any Device>,A,S1,B,S2");
    // No RF-reader master: "<Any Device>" alone, and no LF device either.
    store.DeleteObject(a);
    store.DeleteObject(b);
    EXPECT_EQ(Names(Rules::DeviceChoices(store, TableKind::Espa, espa, 1, 1)), "<Any Device>");
    EXPECT_EQ(Names(Rules::DeviceChoices(store, TableKind::Espa, espa, 3, 0)), "");
}

// A stored code beyond the range of int is held at the limit, never wrapped onto a real event.
TEST(RuleTableChoices, StoredCodesReadAsA32BitAtoi) {
    const std::pair<const char*, int> cases[] = {
        {"", Rules::kEventNone},  {"7", 7}, {" 12x", 12}, {"-3", -3}, {"4294967297", INT_MAX},
        {"-4294967297", INT_MIN},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(Rules::CodeOf(text), code) << text;
}

// A press on a Device cell with nothing to offer shows 147 and opens no list; the table's
// choices of a cell are those of its event and data value.
TEST(RuleTableChoices, EmptyChoiceListShowsItsMessage) {
    CCache store;
    const Site s = Site::Make(store);
    EspaDialog d(store, s.espa);
    d.Show();
    d.Add(MakeRule(store, s.espa, {{"Name", "Watchdog"}, {"Event", "11"}, {"EventData", "1"}}, true));
    d.Add(MakeRule(store, s.espa, {{"Name", "Lost"}, {"Event", "9"}}, true));
    d.Add(MakeRule(store, s.espa, {{"Name", "Prox"}, {"Event", "5"}, {"EventData", "0"}}, true));
    for (int row : {0, 1}) {
        for (int column : {Rules::kDataColumn, Rules::kDeviceColumn}) {
            if (row == 0 && column == Rules::kDataColumn) continue;  // Watchdog has data values
            SCOPED_TRACE(std::to_string(row) + "/" + std::to_string(column));
            d.table->SelectAndFocusRow(row);
            const CCellRect cell = d.table->GetCellRect(row, column);
            QTest::mouseClick(d.Viewport(), Qt::LeftButton, {}, QPoint(cell.right - 5, cell.top + 5));
            EXPECT_EQ(d.Boxes(), (std::vector<std::string>{"There are no items to dispaly"}));
            EXPECT_EQ(d.table->GetInPlaceEditor(), nullptr);
        }
    }
    EXPECT_EQ(d.table->GetCellChoices(2, Rules::kDeviceColumn).join(",").toStdString(),
              "<Any Device>,Prox A,Wiegand A,Prox B");
    EXPECT_EQ(d.table->GetCellChoices(2, Rules::kDataColumn).join(",").toStdString(), "0,1,255");
    EXPECT_EQ(d.table->GetCellChoices(2, Rules::kEventColumn).join(",").toStdString(),
              "1,2,5,6,4,9,10,13,3,7,8,11,12");
}

}  // namespace
}  // namespace rulestest
