// The rule form without widgets: its refusals (text, column) and its questions through Ask.
#include <gtest/gtest.h>

#include "core/records.h"
#include "core/texts.h"
#include "rules/triggerrows.h"
#include "rules_fixture.h"

namespace rulestest {
namespace {

using Rules::CRuleForm;
using Rules::RuleRow;
using Rules::TableKind;

// Builds rule rows by hand and passes them to the form's Check and Save against a real store.
// Check returns a refusal holding a text id, a text and a column; Save can also put questions
// through a callback before it writes the record. A false result from Save therefore has two
// meanings: with a refusal set the row was wrong, with an empty one nothing was found wrong in it.
struct FormSite {
    explicit FormSite(CCache& store)
        : master(Make(store, Ravik2::RecordType::RfReader, {{"Name", "Reader"}})),
          slave(Make(store, Ravik2::RecordType::RfReader, {{"Name", "Slave"}})),
          rule(Make(store, Ravik2::RecordType::Trigger, {{"Name", "Stored"}})) {}
    // Members are initialized in this order, so the records are created as master, slave, rule.
    uint32_t master, slave, rule;
};

// Fields not given here keep their defaults. With no action, time frame or badges set, such a row
// passes Check but makes Save ask questions.
RuleRow Row(const std::string& name, const std::string& event, const std::string& data,
            std::vector<uint32_t> devices) {
    RuleRow row;
    row.name = name;
    row.event = event;
    row.data = data;
    row.devices = std::move(devices);
    return row;
}

TEST(RuleForm, CheckNamesTheTextAndTheCellToFix) {
    CCache store;
    FreshStore(store);
    const FormSite s(store);
    CRuleForm form(store, TableKind::Rf, s.master);
    struct Case {
        const char* what;
        RuleRow row;
        int textId;
        int column;
    };
    // The rows fill up from top to bottom, which also shows the order of the checks: the second
    // lacks both event and data, and the event is the one reported.
    const Case cases[] = {
        {"no name", Row("", "1", "0", {s.slave}), 62697, Rules::kNameColumn},
        {"no event", Row("R", "", "", {s.slave}), 62698, Rules::kEventColumn},
        {"no data value", Row("R", "1", "", {s.slave}), 62699, Rules::kDataColumn},
        {"no device", Row("R", "1", "0", {}), 62700, Rules::kDeviceColumn},
        {"complete", Row("R", "1", "0", {s.slave}), 0, -1},
    };
    for (const Case& c : cases) {
        const Forms::Refusal refusal = form.Check(c.row);
        EXPECT_EQ(refusal.textId, c.textId) << c.what;
        EXPECT_EQ(refusal.column, c.column) << c.what;
        // The nameless row is left out because its text cannot end in "Rule: R".
        if (c.textId != 0 && !c.row.name.empty()) {
            EXPECT_EQ(refusal.text, GetResourceString(c.textId) + "\nRule: R") << c.what;
        }
    }
}

// The steps build on each other: the rule starts as "Stored", is renamed to "Door" by the second
// Save, and the later refusal relies on that name.
TEST(RuleForm, SaveAsksThroughAskAndRefusesWithoutABox) {
    CCache store;
    FreshStore(store);
    const FormSite s(store);
    CRuleForm form(store, TableKind::Rf, s.master);
    CDWordArray unused;
    Forms::Refusal refusal;
    std::vector<std::string> asked;
    const RuleRow row = Row("Door", "1", "0", {s.slave});

    // The first question (no action) answered No: nothing is written, nothing refused.
    EXPECT_FALSE(form.Save(
        s.rule, row, [&](const std::string& q) { return asked.push_back(q), false; }, refusal, unused));
    EXPECT_FALSE(refusal);
    // A No ends the save at once, so the remaining questions are not put.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Field(store, s.rule, "Name"), "Stored");

    // Every question answered Yes: the row is stored.
    asked.clear();
    EXPECT_TRUE(form.Save(
        s.rule, row, [&](const std::string& q) { return asked.push_back(q), true; }, refusal, unused));
    EXPECT_GE(asked.size(), 2u);  // no action, no time frame, no badges
    EXPECT_EQ(Field(store, s.rule, "Name"), "Door");
    EXPECT_EQ(Field(store, s.rule, "Devices"), std::to_string(s.slave));

    // An emptied name is refused naming the rule its record keeps; without an ask nothing is checked.
    EXPECT_FALSE(form.Save(
        s.rule, Row("", "1", "0", {s.slave}), [](const std::string&) { return true; }, refusal, unused));
    // The row has no name to show, so the text takes "Door" from the record.
    EXPECT_EQ(refusal.text, GetResourceString(62697) + "\nRule: Door");
    EXPECT_EQ(refusal.column, Rules::kNameColumn);

    // The LF check runs with or without an ask.
    const uint32_t other = Make(store, Ravik2::RecordType::RfReader, {{"Name", "Other"}});
    // Event 3 with two devices is refused at the device column. The empty Ask takes the path
    // without questions, the other one answers Yes to each of them.
    for (bool withAsk : {false, true}) {
        const Forms::Ask yes = withAsk ? Forms::Ask([](const std::string&) { return true; }) : Forms::Ask();
        EXPECT_FALSE(form.Save(s.rule, Row("Door", "3", "0", {s.slave, other}), yes, refusal, unused));
        EXPECT_EQ(refusal.textId, 62705);
        EXPECT_EQ(refusal.column, Rules::kDeviceColumn);
    }
    // There is no record 0 to save to. The refusal still holds 62705 from the loop, so finding it
    // empty afterwards shows that Save resets it.
    EXPECT_FALSE(form.Save(0, row, {}, refusal, unused));
    EXPECT_FALSE(refusal);
}

}  // namespace
}  // namespace rulestest
