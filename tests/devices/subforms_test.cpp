// The forms of the smaller device dialogs without widgets: the RDU's start-up lines, the LF
// parameters, input names, the LF set-up id and the device names.
#include <gtest/gtest.h>

#include "devices/devicegroupform.h"
#include "devices/devicestext.h"
#include "devices/inputnamesform.h"
#include "devices/lfparamsform.h"
#include "devices/lfsetupform.h"
#include "devices/rdumessageform.h"
#include "devices_fixture.h"

namespace devicetest {
namespace {

using namespace Devices;

class SubForms : public DeviceFormTest {};

TEST_F(SubForms, StartupTextSplitAndJoined) {
    struct Case {
        const char* name;
        std::string stored;
        RduLines lines;
    };
    const Case cases[] = {
        {"three lines", "a\nb\nc", {"a", "b", "c", ""}},
        {"five parts keep the last two together", "a\nb\nc\nd\ne", {"a", "b", "c", "d\ne"}},
        {"nothing stored", "", {"", "", "", ""}},
        {"one line", "only", {"only", "", "", ""}},
        {"empty lines", "\n\n\n", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitStartupText(c.stored), c.lines);
    }
    EXPECT_EQ(JoinStartupText({"", "", "", ""}), "\n\n\n");
    EXPECT_EQ(JoinStartupText(SplitStartupText("a\nb\nc\nd\ne")), "a\nb\nc\nd\ne");
}

TEST_F(SubForms, RduLinesOfTwentyCharacters) {
    const CExtRDUPropForm form(store);
    const std::string twenty(20, 'x'), longer(21, 'x');
    EXPECT_FALSE(form.Check({twenty, twenty, twenty, twenty}));
    // A Windows-1252 letter counts one.
    EXPECT_FALSE(form.Check({std::string(19, 'x') + "\xe9", "", "", ""}));
    const Forms::Refusal refusal = form.Check({twenty, longer, "", longer});
    EXPECT_EQ(refusal.textId, IDS_LINE_TOO_LONG);
    EXPECT_EQ(refusal.column, 1);
    // A line feed kept in line 4 counts as a character.
    EXPECT_TRUE(form.Check({"", "", "", std::string(10, 'x') + "\n" + std::string(10, 'x')}));
    const uint32_t id = Make(Type::Rdu);
    Forms::Refusal saved;
    EXPECT_FALSE(form.Save(id, {longer, "", "", ""}, {}, saved));
    EXPECT_FALSE(store.HasField(id, "StartupText"));
}

// The device manager creates its devices from the store it was given.
class SubFormsOfNewDevices : public DeviceTest {};

// A display created as a new device gets the class's start-up text.
TEST_F(SubFormsOfNewDevices, NewRduShowsTheDefaultLines) {
    const uint32_t id = Make(Type::Rdu, {{"Name", "Display"}});
    manager.CreateDevice(id, 1);
    const RduLines lines = CExtRDUPropForm(store).Load(id);
    EXPECT_EQ(lines[0], "Dazizud Technologies");
    EXPECT_EQ(lines[1], "RDU for Ravik2 4.7");
    EXPECT_EQ(lines[2], "Ready");
    EXPECT_EQ(lines[3], "");
}

TEST_F(SubForms, LFParametersOnOpening) {
    struct Case {
        const char* name;
        std::string lfId, sensitivity;
        std::string shownId, dip;
        int notice, range;
    };
    const Case cases[] = {
        {"5", "5", "3", "005", "0000000101", 0, 169},
        {"3FF", "3FF", "1", "3FF", "1111111111", 0, 167},
        {"400", "400", "0", "400", "", IDS_ILLEGAL_LF_ID, IDS_RANGE_NA},
        {"too long for the field", "1234", "5", "", "", IDS_ILLEGAL_LF_ID, IDS_RANGE_NA},
        {"none", "", "4", "", "0000000000", 0, 170},
    };
    const CExtLFPropForm form(store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = Make(Type::LfMaster, {{"LFId", c.lfId}, {"Sensitivity", c.sensitivity}});
        const LFParamsRow row = form.Load(id);
        EXPECT_EQ(row.lfId, c.shownId);
        EXPECT_EQ(row.dipSwitch, c.dip);
        EXPECT_EQ(row.openingNotice, c.notice);
        EXPECT_EQ(row.rangeText, c.range);
        EXPECT_FALSE(row.wiegand);
    }
}

TEST_F(SubForms, LFWiegandResults) {
    const CExtLFPropForm form(store);
    Forms::Refusal refusal;
    // Off and untouched: 0, -1, "0".
    const uint32_t off = Make(Type::LfMaster, {{"FacilityCode", "7"}});
    EXPECT_TRUE(form.Save(off, form.Load(off), {}, refusal));
    EXPECT_EQ(Field(off, "Wiegand"), "0");
    EXPECT_EQ(Field(off, "WigandBitLength"), "-1");
    EXPECT_EQ(Field(off, "FacilityCode"), "0");
    // On: a one-digit code shows with a '0' in front and comes back so.
    const uint32_t on =
        Make(Type::LfMaster, {{"Wiegand", "1"}, {"WigandBitLength", "0"}, {"FacilityCode", "7"}});
    LFParamsRow row = form.Load(on);
    EXPECT_EQ(row.facilityCode, "07");
    EXPECT_EQ(row.bitLength, 0);
    EXPECT_TRUE(form.Save(on, row, {}, refusal));
    EXPECT_EQ(Field(on, "FacilityCode"), "07");
    // Ticking selects "26 bit" and "00"; a half-filled code loses its blank.
    row = form.Load(off);
    CExtLFPropForm::TickWiegand(row);
    EXPECT_EQ(row.bitLength, 0);
    EXPECT_EQ(row.facilityCode, "00");
    EXPECT_EQ(FacilityCodeResult("A_"), "A");
    EXPECT_EQ(FacilityCodeResult("__"), "0");
}

TEST_F(SubForms, InputNamesStayUnique) {
    const uint32_t other =
        Make(Type::IoUnit,
             {{"InputEnable", "1"}, {"Inputs", "2"}, {"InputName_1", "Door"}, {"InputName_2", "Door*"}});
    Make(Type::IoUnit, {{"InputEnable", "0"}, {"Inputs", "1"}, {"InputName_1", "Gate"}});
    const uint32_t id = Make(Type::IoUnit, {{"InputEnable", "1"},
                                            {"Inputs", "3"},
                                            {"InputName_1", "Hall"},
                                            {"InputName_2", "Yard"},
                                            {"InputName_3", "Roof"}});
    const CManageInputsForm form(store);
    InputRows rows = form.Load(id);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].number, 3);
    struct Case {
        const char* name;
        size_t row;
        std::string typed, result;
    };
    const Case cases[] = {
        {"another row's name", 1, "hall", "hall*"},
        {"another device's name, twice", 1, "DOOR", "DOOR**"},
        {"a device without enabled inputs does not count", 1, "Gate", "Gate"},
        {"back to the own stored name", 1, "Yard2", "Yard2"},
        {"unchanged", 0, "Hall", "Hall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(form.Rename(rows, c.row, c.typed), c.result);
    }
    rows[1].name = "Other";
    EXPECT_EQ(form.Rename(rows, 1, "Yard"), "Yard*");
    Forms::Refusal refusal;
    EXPECT_TRUE(form.Save(id, rows, {}, refusal));
    EXPECT_EQ(Field(id, "InputName_1"), "Hall");
    EXPECT_EQ(Field(id, "InputName_2"), "Other");
    EXPECT_EQ(Field(other, "InputName_1"), "Door");
    // No inputs, or no "Inputs" at all: an empty list.
    EXPECT_TRUE(form.Load(Make(Type::IoUnit, {{"Inputs", "0"}})).empty());
    EXPECT_TRUE(form.Load(Make(Type::IoUnit)).empty());
}

// Each rename is judged on the name that will be stored, against the list and the store at
// once, and on the 18 characters the image keeps of it.
TEST_F(SubForms, InputNamesUniqueAfterEveryRename) {
    Make(Type::IoUnit, {{"InputEnable", "1"}, {"Inputs", "1"}, {"InputName_1", "Door"}});
    const uint32_t id = Make(Type::IoUnit, {{"InputEnable", "0"}, {"Inputs", "3"}});
    const CManageInputsForm form(store);
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        size_t row;
        std::string typed, result;
    };
    const Case cases[] = {
        {"the store's '*' is checked against the list", {"Door*", "", ""}, 1, "Door", "Door**"},
        {"each '*' is checked against the list again", {"Door*", "Door**", ""}, 2, "door", "door***"},
        {"names that differ after 18 characters",
         {"Front entrance door A", "", ""},
         1,
         "Front entrance door B",
         "Front entrance do*"},
        {"and again",
         {"Front entrance door A", "Front entrance do*", ""},
         2,
         "Front entrance door C",
         "Front entrance d**"},
        {"18 characters, the '*' within them",
         {"Eighteen character", "", ""},
         1,
         "eighteen characteR",
         "eighteen characte*"},
        {"a short name still grows", {"Gate", "", ""}, 1, "gate", "gate*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputRows rows = form.Load(id);
        for (size_t i = 0; i < rows.size(); ++i) rows[i].name = c.rows[i];
        EXPECT_EQ(form.Rename(rows, c.row, c.typed), c.result);
    }
}

TEST_F(SubForms, LFSetupIds) {
    struct Case {
        const char* name;
        std::string typedName, field;
        int textId;
        std::string id, dip;
    };
    const Case cases[] = {
        {"blank then 5", "LF", "_5", 0, "05", "00000101"},
        {"5 then blank", "LF", "5_", 0, "5", "00000101"},
        {"13 reserved", "LF", "13", IDS_LF_ID_INVALID, "13", "00010011"},
        {"14", "LF", "14", 0, "14", "00010100"},
        {"00 reserved", "LF", "00", IDS_LF_ID_INVALID, "00", "00000000"},
        {"7F reserved", "LF", "7F", IDS_LF_ID_INVALID, "7F", "01111111"},
        {"FE reserved", "LF", "FE", IDS_LF_ID_INVALID, "FE", "11111110"},
        {"FF reserved", "LF", "FF", IDS_LF_ID_INVALID, "FF", "11111111"},
        {"A3", "LF", "A3", 0, "A3", "10100011"},
        {"empty id", "LF", "__", IDS_LF_ID_EMPTY, "", "00000000"},
        {"empty name first", "", "__", IDS_LF_NAME_EMPTY, "", "00000000"},
        {"blank name", "   ", "A3", IDS_LF_NAME_EMPTY, "A3", "10100011"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CLFSetupForm(store).Check(0, {c.typedName, c.field}).textId, c.textId);
        EXPECT_EQ(CleanLFId(c.field), c.id);
        EXPECT_EQ(LFSetupDipSwitch(c.field), c.dip);
    }
    EXPECT_EQ(LFSetupFieldText("7"), "07");
    EXPECT_EQ(LFSetupFieldText("A3"), "A3");
}

// The LF device's record: loaded without leading zeros; a save checks again, refuses an id
// another record holds without writing, and makes the record for id 0.
TEST_F(SubForms, LFSetupLoadsAndSavesTheRecord) {
    Make(Type::Pager, {{"Name", "Pager 5"}, {"Neuron", "5"}});
    const uint32_t lf = Make(Type::Lf, {{"Name", "LF"}, {"Neuron", "000000000007"}});
    CLFSetupForm form(store);
    const LFSetupRow loaded = form.Load(lf);
    EXPECT_EQ(loaded.name, "LF");
    EXPECT_EQ(loaded.id, "7");
    EXPECT_EQ(form.Load(Make(Type::Lf, {{"Name", "Zero"}, {"Neuron", "000"}})).id, "");

    Forms::Refusal refusal;
    uint32_t saved = 99;
    EXPECT_FALSE(form.Save(lf, {"Side door", "05"}, {}, refusal, saved));
    EXPECT_EQ(refusal.textId, IDS_DUPLICATE_DEVICE_ID);
    EXPECT_EQ(saved, 0u);
    EXPECT_EQ(Field(lf, "Name"), "LF");
    EXPECT_EQ(Field(lf, "Neuron"), "000000000007");
    EXPECT_FALSE(form.Save(lf, {"", "06"}, {}, refusal, saved));
    EXPECT_EQ(refusal.textId, IDS_LF_NAME_EMPTY);

    // An LF master's or LF slave's LF id, in the 8 bits a rule's event data holds, is taken too.
    Make(Type::LfMaster, {{"Name", "LF bus"}, {"Neuron", "000000B00001"}, {"LFId", "1a3"}});
    Make(Type::LfSlave, {{"Name", "LF bus 2"}, {"Neuron", "000000B00002"}, {"LFId", "14"}});
    for (const auto& [typed, holder] : {std::pair{"A3", "LF bus"}, {"14", "LF bus 2"}}) {
        EXPECT_FALSE(form.Save(lf, {"Side door", typed}, {}, refusal, saved)) << typed;
        EXPECT_EQ(refusal.text, std::string("Duplicate id, Device ") + holder + " already uses this id.");
        EXPECT_EQ(Field(lf, "Neuron"), "000000000007");
    }

    EXPECT_TRUE(form.Save(lf, {"Side door", "_6"}, {}, refusal, saved));
    EXPECT_EQ(saved, lf);
    EXPECT_EQ(Field(lf, "Name"), "Side door");
    EXPECT_EQ(Field(lf, "Neuron"), "000000000006");
    EXPECT_TRUE(form.Save(0, {"New", "A4"}, {}, refusal, saved));
    EXPECT_NE(saved, lf);
    EXPECT_TRUE(store.IsProgramId(saved, Type::Lf));
    EXPECT_EQ(Field(saved, "Name"), "New");
    EXPECT_EQ(Field(saved, "Neuron"), "0000000000A4");
}

TEST_F(SubForms, DeviceNamesInStoreOrder) {
    EXPECT_TRUE(DeviceNames(store).empty());
    Make(Type::RfReader, {{"Name", "Door"}});
    Make(Type::Badge, {{"Name", "Badge"}});
    Make(Type::Rdu, {{"Name", "Door"}});
    Make(Type::IoUnit);
    EXPECT_EQ(DeviceNames(store), (std::vector<std::string>{"Door", "Door", ""}));
}

}  // namespace
}  // namespace devicetest
