// Saving a rule row: the refusals and questions in their order (with and without the checks that
// talk to the user), what a refusal or a No leaves unwritten, the LF check that always runs, and
// the badges of rules that name none.
#include <gtest/gtest.h>

#include "rule_fixture.h"
#include "rules/rulechoices.h"

namespace rulestest {
namespace {

using namespace Rules;
using Controls::IDNO;
using Controls::IDYES;

// One row setup with two expected outcomes, since RunSaveCases saves it once with the user checks
// and once without. The answers are queued for the first pass only. Boxes are written without the
// rule's name line, which NamingTheRule adds.
struct SaveCase {
    const char* name;
    Fields fields;                    // the rule record (the row is loaded from it)
    std::vector<int> answers;         // to the questions, in order
    std::vector<std::string> boxes;   // shown with ask = 1
    int result;                       // with ask = 1
    std::vector<std::string> boxes0;  // shown with ask = 0
    int result0;                      // with ask = 0
};

// A refusal names its rule on a line of its own; the questions name it in their text.
std::vector<std::string> NamingTheRule(std::vector<std::string> boxes, const std::string& rule) {
    // Finding the text at position 0 makes this a prefix test, so questions pass through
    // unchanged. "Fail to save. Event can't be empty" for rule R becomes the same text followed by
    // "Rule: R" on a new line. A rule with an empty name gets no such line, which the "no name"
    // cases rely on.
    for (std::string& box : boxes)
        if (box.rfind("Fail to save", 0) == 0 && !rule.empty()) box += "\nRule: " + rule;
    return boxes;
}

// Runs each case on a fresh rule of the table's master, once with ask = 1 and once with ask = 0.
// A stored row writes its master; a refused one leaves the record's "Master" as it was.
template <class D>
void RunSaveCases(CCache& store, D& d, uint32_t master, const std::vector<SaveCase>& cases, bool espa) {
    for (const SaveCase& c : cases) {
        for (bool ask : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (ask ? " ask 1" : " ask 0"));
            Fields fields = c.fields;
            // Appended last so that it overrides the master the rule was made with. The record
            // then shows whether the save wrote it: "0" means untouched, the table's master id
            // means stored.
            fields.push_back({"Master", "0"});
            // A new record for each pass, because a save may change the stored fields and the
            // second pass would otherwise start from the first one's result.
            const uint32_t rule = MakeRule(store, master, fields, espa);
            const int row = d.Add(rule);
            if (ask)
                for (int answer : c.answers) d.prompter.QueueAnswer(answer);
            const int result = d.Save(row, ask);
            EXPECT_EQ(result, ask ? c.result : c.result0);
            // The name is read back from the store rather than taken from the case, since an ESPA
            // rule may have been renamed when it was made. Boxes also empties the prompter's list,
            // so each pass sees its own boxes only.
            EXPECT_EQ(d.Boxes(), NamingTheRule(ask ? c.boxes : c.boxes0, Field(store, rule, "Name")));
            EXPECT_EQ(Field(store, rule, "Master"), result ? std::to_string(master) : "0");
            d.table->DeleteItem(row);
        }
    }
}

// Each test gets a fresh store with a site of masters and devices and three actions: two on port
// 254, which the save treats as display output, and one on port 1, which it does not. Two display
// actions are needed to show that the question comes once per action.
class RuleTableSave : public testing::Test {
protected:
    void SetUp() override {
        s = Site::Make(store);
        display1 = Make(store, "LPOutput", {{"Name", "Show"}, {"Port", "254"}});
        display2 = Make(store, "LPOutput", {{"Name", "Show too"}, {"Port", "254"}});
        relay = Make(store, "LPOutput", {{"Name", "Relay"}, {"Port", "1"}});
    }
    // A Button1 rule that needs no question.
    Fields Complete(const char* name) const {
        // The order matters: EspaRowsAskNothingAboutActions picks these fields by index, leaving
        // out 4 for Outputs and 3 for Devices. 4294967295 is all 32 bits set and stands for any
        // device. TimeZone is not listed, yet a rule made from these fields raises no time
        // question; cases that want one set it to empty.
        return {{"Name", name},
                {"Event", "1"},
                {"EventData", "1"},
                {"Devices", "4294967295"},
                {"Outputs", std::to_string(relay)},
                {"Objects", std::to_string(s.badge)}};
    }
    CCache store;
    Site s;
    uint32_t display1 = 0, display2 = 0, relay = 0;
};

TEST_F(RuleTableSave, RefusalsAndQuestionsInTheirOrder) {
    const std::string r = "R";
    const std::string noAction = "No action was selected for R, are you sure you want to proceed?";
    const std::string display =
        "This rule uses display output,but no display messages has specifed for this rule,\nare you sure you "
        "want "
        "to proceed?";
    const std::string noTime = "No time frame was selected for R, are you sure you want to proceed?";
    const std::string noBadges = "No badges were selected for R, are you sure you want to proceed?";
    // Changes go to the end without removing the earlier entry, so a key can occur twice and the
    // later value counts. with(complete, {{"Name", ""}}) holds Name as "R" and then as "", and the
    // rule is saved as nameless.
    auto with = [&](Fields fields, const Fields& changes) {
        for (const auto& [key, value] : changes) fields.push_back({key, value});
        return fields;
    };
    const Fields complete = Complete("R");
    // The relay sits between the two display actions to show that it asks nothing itself and does
    // not end the search for further display actions.
    const std::string displays =
        std::to_string(display1) + " " + std::to_string(relay) + " " + std::to_string(display2);
    // With ask = 1 the required fields are checked first, as name, event, data and device, and the
    // first one missing ends the save with a single box. Then come the questions on actions, time
    // frame and badges, where a No ends it with 0 and a Yes moves on. With ask = 0 every case here
    // is stored without a box, even the one with no name.
    const std::vector<SaveCase> cases = {
        {"complete", complete, {}, {}, 1, {}, 1},
        {"no name",
         with(complete, {{"Name", ""}}),
         {},
         {"Fail to save. Action name can't be empty"},
         0,
         {},
         1},
        {"no event", with(complete, {{"Event", ""}}), {}, {"Fail to save. Event can't be empty"}, 0, {}, 1},
        {"no data",
         with(complete, {{"EventData", ""}}),
         {},
         {"Fail to save. Event data can't be empty"},
         0,
         {},
         1},
        {"no device",
         with(complete, {{"Devices", ""}}),
         {},
         {"Fail to save. Choose at least one device"},
         0,
         {},
         1},
        {"no name before no device",
         with(complete, {{"Name", ""}, {"Devices", ""}}),
         {},
         {"Fail to save. Action name can't be empty"},
         0,
         {},
         1},
        {"bus capacity names no device",
         with(complete, {{"Event", "8"}, {"EventData", "8"}, {"Devices", "4294967295"}}),
         {},
         {},
         1,
         {},
         1},
        {"no action: yes", with(complete, {{"Outputs", ""}}), {IDYES}, {noAction}, 1, {}, 1},
        {"no action: no", with(complete, {{"Outputs", ""}}), {IDNO}, {noAction}, 0, {}, 1},
        {"two display actions without a message",
         with(complete, {{"Outputs", displays}}),
         {IDYES, IDYES},
         {display, display},
         1,
         {},
         1},
        {"a display action with a message",
         with(complete, {{"Outputs", displays}, {"DisplayMsg", "Hi"}}),
         {},
         {},
         1,
         {},
         1},
        {"second display question: no",
         with(complete, {{"Outputs", displays}}),
         {IDYES, IDNO},
         {display, display},
         0,
         {},
         1},
        {"no time frame", with(complete, {{"TimeZone", ""}}), {IDNO}, {noTime}, 0, {}, 1},
        {"no badges", with(complete, {{"Objects", ""}}), {IDNO}, {noBadges}, 0, {}, 1},
        {"a group without members is no badge",
         with(complete, {{"Objects", std::to_string(s.emptyGroup)}}),
         {IDYES},
         {noBadges},
         1,
         {},
         1},
        {"the all-badges group counts the badges",
         with(complete, {{"Objects", std::to_string(s.allBadges)}}),
         {},
         {},
         1,
         {},
         1},
        {"proximity access granted names badges",
         with(complete, {{"Event", "5"}, {"EventData", "0"}, {"Objects", ""}}),
         {IDYES},
         {noBadges},
         1,
         {},
         1},
        {"proximity invalid key names none",
         with(complete, {{"Event", "5"}, {"EventData", "1"}, {"Objects", ""}}),
         {},
         {},
         1,
         {},
         1},
        {"every question, all yes",
         with(complete, {{"Outputs", std::to_string(display1)}, {"TimeZone", ""}, {"Objects", ""}}),
         {IDYES, IDYES, IDYES},
         {display, noTime, noBadges},
         1,
         {},
         1},
        {"LF without a device",
         with(complete, {{"Event", "3"}, {"EventData", "0"}, {"Devices", ""}}),
         {},
         {"Fail to save. Choose at least one device"},
         0,
         {},
         1},
    };
    RfDialog d(store, s.readerA);
    RunSaveCases(store, d, s.readerA, cases, false);
}

TEST_F(RuleTableSave, TheLfCheckRunsAlsoWithoutQuestionsAfterTheFirstFields) {
    RfDialog d(store, s.readerA);
    // Starts as a Button1 rule with data 1, so that the values checked after the refusals can only
    // come from the edits below.
    const uint32_t rule =
        MakeRule(store, s.readerA,
                 {{"Name", "Door"}, {"Event", "1"}, {"EventData", "1"}, {"Outputs", std::to_string(relay)}});
    const int row = d.Add(rule);
    d.EndEdit(row, kEventColumn, "LF", 3);
    d.EndEdit(row, kDataColumn, "Location", 0);
    d.EndEdit(row, kDeviceColumn, "LF One,LF Two", -1, {s.lf1, s.lf2});
    // Choosing two LF devices is refused in both passes, unlike the missing fields in the case
    // table, which ask = 0 lets through.
    for (bool ask : {true, false}) {
        EXPECT_EQ(d.Save(row, ask), 0);
        EXPECT_EQ(d.Boxes(), (std::vector<std::string>{"Fail to save. Choose one LF only\nRule: Door"}));
    }
    // The refusal does not undo what was written before it: the event has gone from 1 to 3 and its
    // data from 1 to 0, although Save returned 0.
    EXPECT_EQ(Field(store, rule, "Event"), "3");
    EXPECT_EQ(Field(store, rule, "EventData"), "0");
    // With one device left the same row is stored, and Devices holds that device's own id.
    d.EndEdit(row, kDeviceColumn, "LF Two", -1, {s.lf2});
    EXPECT_EQ(d.Save(row, false), 1);
    EXPECT_EQ(Field(store, rule, "Devices"), std::to_string(s.lf2));
}

TEST_F(RuleTableSave, RulesThatNameNoBadgesLoseThem) {
    RfDialog d(store, s.readerA);
    // Event 1 is the contrast: its badges must survive, while the other four lose theirs.
    for (const char* event : {"7", "8", "11", "12", "1"}) {
        for (bool ask : {true, false}) {
            SCOPED_TRACE(std::string(event) + (ask ? " ask 1" : " ask 0"));
            // Asked, the row is refused by a No to the first question, yet its badges go for these
            // events.
            const uint32_t rule = MakeRule(store, s.readerA,
                                           {{"Name", "N"},
                                            {"Event", event},
                                            {"EventData", "1"},
                                            {"Devices", "4294967295"},
                                            {"InputDevices", "0 32"},
                                            {"Objects", std::to_string(s.badge)}});
            // The rule has no Outputs, so ask = 1 raises the question about actions. No answer is
            // queued, which counts as a No and gives 0. The badges are checked after this refusal
            // as well, so they must be cleared before the question is asked.
            EXPECT_EQ(d.Save(d.Add(rule), ask), ask ? 0 : 1);
            // Discards the boxes so that they don't pile up over the ten passes.
            d.Boxes();
            EXPECT_EQ(Field(store, rule, "Objects"),
                      std::string(event) == "1" ? std::to_string(s.badge) : "");
        }
    }
}

TEST_F(RuleTableSave, EspaRowsAskNothingAboutActions) {
    const Fields complete = Complete("E");
    // ESPA rule names are made unique in the store.
    const std::string noTime = "No time frame was selected for E9, are you sure you want to proceed?";
    // Fields are taken from Complete by index, and index 4, Outputs, is left out throughout.
    // Neither a rule without actions nor one with a display action and no message raises a
    // question, whereas the RF table asks in both cases. The time frame case has a name of its own
    // because the question quotes it, and "E" is already used by the rules before it.
    const std::vector<SaveCase> cases = {
        {"no action", {complete[0], complete[1], complete[2], complete[3], complete[5]}, {}, {}, 1, {}, 1},
        {"display actions",
         {complete[0],
          complete[1],
          complete[2],
          complete[3],
          complete[5],
          {"Outputs", std::to_string(display1)}},
         {},
         {},
         1,
         {},
         1},
        {"no time frame",
         {{"Name", "E9"}, complete[1], complete[2], complete[3], complete[5], {"TimeZone", ""}},
         {IDNO},
         {noTime},
         0,
         {},
         1},
        {"no device",
         {complete[0], complete[1], complete[2], complete[5]},
         {},
         {"Fail to save. Choose at least one device"},
         0,
         {},
         1},
    };
    EspaDialog d(store, s.espa);
    // The last argument makes the rules as ESPA rules and has to agree with the dialog type above.
    RunSaveCases(store, d, s.espa, cases, true);
}

}  // namespace
}  // namespace rulestest
