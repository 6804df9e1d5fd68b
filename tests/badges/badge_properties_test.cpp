// The badge properties dialog: what it shows of a stored badge, its expiry picker and Extend
// menu under a pinned clock, and what OK writes back.
#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "badges/badgepropdlg.h"
#include "controls/maskedit.h"
#include "controls/qtext.h"
#include "core/storeread.h"
#include "ui_fixture.h"

namespace {

using namespace badgetest;

// Builds a local-time value on the full hour, so the epoch seconds derived from it depend on the
// time zone the test runs in. Expected and stored expiries both come from here and therefore agree
// in any zone.
QDateTime At(int year, int month, int day, int hour) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// Each test stores a badge, drives the dialog over it under a fixed clock and then reads the
// record back, so what counts is the stored result and not just what the fields show.
class BadgeProperties : public BadgeUi {
protected:
    // The expiry goes in as decimal text. 255 marks a badge without expiry, which the dialog shows
    // as an unchecked box. An empty neuron is allowed and leaves the badge without an id.
    uint32_t Badge(const std::string& neuron, uint32_t expiry) {
        return make.Record(Ravik2::RecordType::Badge,
                           {{"Name", "Anna"}, {"Neuron", neuron}, {"Expiry", std::to_string(expiry)}});
    }
    // Runs the dialog at the given time, acts, and presses OK; the dialog's result.
    int Run(uint32_t badge, const QDateTime& now, const std::function<void(CBadgePropDlg&)>& act) {
        // The clock returns the same instant however often the dialog asks, so times derived from
        // it can be compared exactly.
        CBadgePropDlg dialog(context, badge, nullptr, [now] { return now; });
        return RunModal(dialog, [&](QDialog&) {
            Activate(&dialog);
            act(dialog);
            QTest::keyClick(dialog.NameEdit(), Qt::Key_Return);
        });
    }
};

TEST_F(BadgeProperties, OkKeepsWhatWasNotChanged) {
    struct Case {
        std::string neuron;
        uint32_t expiry;
        const char* shown;
    };
    // About 2.22 billion seconds: past the signed 32-bit limit of 2147483647, reached in January
    // 2038, but within an unsigned one. Reading the field as signed would break this case.
    const uint32_t in2040 = static_cast<uint32_t>(At(2040, 6, 1, 12).toSecsSinceEpoch());
    const uint32_t in2020 = static_cast<uint32_t>(At(2020, 6, 1, 12).toSecsSinceEpoch());
    const Case cases[] = {
        {"123456789ABC", 255, "123456789ABC"},      // twelve digits
        {"FFFFFFFF80001234", 255, "____________"},  // wider than the field: shown empty, kept
        {"000012345678", in2040, "000012345678"},   // an expiry beyond the picker's ten years
        {"0000000000AB", in2020, "0000000000AB"},   // an expiry in the past
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.neuron);
        const uint32_t badge = Badge(c.neuron, c.expiry);
        std::string shown;
        // The masked text has to be read inside the callback, because the dialog is local to Run
        // and gone when it returns.
        EXPECT_EQ(Run(badge, At(2024, 3, 1, 10),
                      [&](CBadgePropDlg& d) { FromQ(d.RfidEdit()->GetMaskedText(), shown); }),
                  QDialog::Accepted);
        EXPECT_EQ(shown, c.shown);
        // Ids of up to 12 digits are expected padded with zeros, so AB would read 0000000000AB.
        // The size test has to come first: for the 16-digit id, 12 - 16 would wrap around in
        // size_t and ask for an enormous string.
        EXPECT_EQ(Ravik2::Neuron(store, badge),
                  c.neuron.size() > 12 ? c.neuron : std::string(12 - c.neuron.size(), '0') + c.neuron);
        EXPECT_EQ(Ravik2::DWord(store, badge, "Expiry"), c.expiry);
        EXPECT_TRUE(prompter.TakeTexts().empty());
    }
}

// A name longer than the field holds (32767 characters) is shown cut; OK without a change keeps
// it whole, and a name typed in its place is stored.
TEST_F(BadgeProperties, OkKeepsANameLongerThanTheFieldWhole) {
    // 7233 characters more than the field holds, so writing the field's text back unchanged would
    // visibly shorten the stored name.
    const std::string longName(40000, 'n');
    const uint32_t badge = Badge("123456789ABC", 255);
    store.SetString(badge, "Name", longName);
    EXPECT_EQ(Run(badge, At(2024, 3, 1, 10),
                  [&](CBadgePropDlg& d) {
                      EXPECT_EQ(d.NameEdit()->text().size(), 32767);
                      Screenshot(&d, "badge-properties-long-name");
                  }),
              QDialog::Accepted);
    EXPECT_EQ(Ravik2::Name(store, badge), longName);
    // The record still holds the 40000 characters at this point. The new text differs from the cut
    // one that was shown, so this time OK has to write it.
    EXPECT_EQ(Run(badge, At(2024, 3, 1, 10), [&](CBadgePropDlg& d) { d.NameEdit()->setText("Anna"); }),
              QDialog::Accepted);
    EXPECT_EQ(Ravik2::Name(store, badge), "Anna");
}

TEST_F(BadgeProperties, NoExpiryHidesThePicker) {
    const uint32_t badge = Badge("00000000ABCD", 255);
    // Built here and not through Run, because the checks need the dialog at several stages between
    // key presses.
    CBadgePropDlg dialog(context, badge, nullptr, [] { return At(2024, 3, 1, 10); });
    RunModal(dialog, [&](QDialog&) {
        Activate(&dialog);
        EXPECT_FALSE(dialog.ExpiryBox()->isChecked());
        EXPECT_FALSE(dialog.Picker()->isVisible());
        // Without the picker the dialog is 80 pixels shorter; checking the box below has to give
        // them back.
        EXPECT_EQ(dialog.height(), dialog.FullHeight() - 80);
        EXPECT_TRUE(dialog.NameEdit()->hasFocus());
        for (QWidget* control :
             std::initializer_list<QWidget*>{dialog.NameEdit(), dialog.RfidEdit(), dialog.Picker(),
                                             dialog.ExpiryBox(), dialog.ExtendButton(), dialog.OkButton()})
            EXPECT_FALSE(AccessibleName(control).isEmpty()) << control->objectName().toStdString();
        EXPECT_EQ(AccessibleName(dialog.Picker()), "Expiration date");
        Screenshot(&dialog, "badges_properties_no_expiry");
        // Checking the box shows the picker set to now, at full height.
        dialog.ExpiryBox()->setFocus();
        QTest::keyClick(dialog.ExpiryBox(), Qt::Key_Space);
        EXPECT_TRUE(dialog.Picker()->isVisible());
        EXPECT_EQ(dialog.Picker()->dateTime(), At(2024, 3, 1, 10));
        EXPECT_EQ(dialog.height(), dialog.FullHeight());
        // Unchecking again before OK discards the time the picker was set to, so the stored 255
        // must survive.
        QTest::keyClick(dialog.ExpiryBox(), Qt::Key_Space);
        QTest::keyClick(dialog.NameEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(Ravik2::Text(store, badge, "Expiry"), "255");
}

TEST_F(BadgeProperties, ExtendAddsCalendarDays) {
    struct Case {
        QDateTime now;
        int item;  // 1 Day, 2 Days, 1 Week, 1 Month, 1 Year
        QDateTime end;
    };
    // One week from 1 March is 8 March. One month keeps the wall-clock hour, 10:00 to 10:00, even
    // where the clocks change in between, which adding 31 times 86400 seconds would not. The year
    // starting 1 March 2024 has 365 days, as 29 February is already past.
    const Case cases[] = {
        {At(2024, 3, 1, 10), 2, At(2024, 3, 8, 10)},
        {At(2024, 3, 15, 10), 3, At(2024, 4, 15, 10)},  // across the change to summer time
        {At(2024, 3, 1, 10), 4, At(2025, 3, 1, 10)},
    };
    for (const Case& c : cases) {
        // The stored expiry is 1 May, yet the first case must end on 8 March: the extension counts
        // from now, not from the expiry the badge already had.
        const uint32_t badge = Badge("", static_cast<uint32_t>(At(2024, 5, 1, 8).toSecsSinceEpoch()));
        QDateTime first, last;
        Run(badge, c.now, [&](CBadgePropDlg& d) {
            d.ExtendMenu()->actions()[c.item]->trigger();
            // The picker's range runs from now to the end of the chosen extension. It is copied
            // out here because the dialog does not outlive Run.
            first = d.Picker()->minimumDateTime();
            last = d.Picker()->maximumDateTime();
            if (c.item == 2) Screenshot(&d, "badges_properties_expiry");
        });
        EXPECT_EQ(first, c.now);
        EXPECT_EQ(last, c.end);
        EXPECT_EQ(Ravik2::DWord(store, badge, "Expiry"), static_cast<uint32_t>(c.end.toSecsSinceEpoch()));
    }
}

// The badge named Stored, which holds DEADBEEF, is not made in this test but must be in the store
// before OK is pressed.
TEST_F(BadgeProperties, AnotherBadgesRfidIsRefused) {
    const uint32_t badge = Badge("000000001234", 255);
    CBadgePropDlg dialog(context, badge, nullptr, [] { return At(2024, 3, 1, 10); });
    RunModal(dialog, [&](QDialog&) {
        Activate(&dialog);
        QTest::keyClick(dialog.NameEdit(), Qt::Key_Tab);
        QTest::keyClicks(dialog.RfidEdit(), "deadbeef");
        QTest::keyClick(dialog.NameEdit(), Qt::Key_Return);
        // A refused OK leaves the dialog open, so the second attempt below runs in the same
        // dialog.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{"Duplicate neuron id, badge Stored already uses this neuron."});
        EXPECT_EQ(dialog.focusWidget(), dialog.RfidEdit());
        // Selecting the refused digits first lets the typed ones replace them instead of being
        // added to them.
        dialog.RfidEdit()->selectAll();
        QTest::keyClicks(dialog.RfidEdit(), "1234");  // its own RFID passes
        QTest::keyClick(dialog.NameEdit(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    // The four digits typed are stored in the twelve-digit form, 1234 as 000000001234.
    EXPECT_EQ(Ravik2::Neuron(store, badge), "000000001234");
}

}  // namespace
