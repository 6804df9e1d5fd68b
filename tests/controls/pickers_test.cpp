// The week-day and calendar pickers: fixed day bits under any locale, presses that the parent
// answers, the keyboard, and the looks of the cells and the background.
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "controls/calendarpicker.h"
#include "controls/weekdayspicker.h"
#include "controls_fixture.h"

namespace {

// Sets the default locale for one test and puts the previous one back.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    // A default-constructed QLocale is a copy of the current default. As a member it is built
    // before the constructor's body runs, so it holds the old locale by the time setDefault
    // replaces it.
    QLocale m_previous;
};

// Labels in display order, which for the week days depends on the locale.
QStringList Labels(const CPickerStrip& picker) {
    QStringList labels;
    for (int slot = 0; slot < picker.CellCount(); ++slot) labels << picker.SlotLabel(slot);
    return labels;
}

// One character per cell in display order, 1 for lit, so slot 0 comes first. This reads the other
// way round from a binary number: mask 5 on four cells gives 1010.
QString LitSlots(const CPickerStrip& picker) {
    QString lit;
    for (int slot = 0; slot < picker.CellCount(); ++slot) lit += picker.IsSlotLit(slot) ? '1' : '0';
    return lit;
}

// The mask's bits belong to fixed days, with bit 0 for Sunday, and only their places on screen
// move. Mask 62 is bits 1 to 5: with Sunday first they fill slots 1 to 5 (0111110), with Monday
// first slots 0 to 4 (1111100).
TEST(WeekDaysPicker, OneMaskLightsTheSameDaysUnderEveryFirstDayOfTheWeek) {
    struct Case {
        const char* name;
        QLocale locale;
        QStringList labels;
        QString workdays;  // mask 62, Monday to Friday, by display slot
    } cases[] = {
        {"Sunday first",
         QLocale(QLocale::English, QLocale::UnitedStates),
         {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
         "0111110"},
        {"Monday first",
         QLocale(QLocale::German, QLocale::Germany),
         {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
         "1111100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The locale has to be in force before the picker is built, since the labels are checked
        // without any further call to load them.
        LocaleScope scope(c.locale);
        CWeekDaysPicker picker(3);
        EXPECT_EQ(Labels(picker), c.labels);
        EXPECT_EQ(picker.GetDays(), 127);  // all lit when the names are loaded
        picker.SetDays(62);
        EXPECT_EQ(LitSlots(picker), c.workdays);
        EXPECT_EQ(picker.GetDays(), 62);
        // 0x81 sets bit 7 and bit 0; only bit 0 comes back from GetDays.
        picker.SetDays(0x80 | 0x01);  // bit 7 is no day
        EXPECT_EQ(picker.GetDays(), 0x01);
        picker.SetDays(127);
        EXPECT_EQ(picker.GetDays(), 127);
    }
}

// A picker does not toggle on its own. It emits pressed with its id and the point, and the
// connected handler calls ToggleAt, which flips the cell at that point or does nothing in a gap.
// The week days start lit and the calendars dark, so the toggle is tried in both directions.
TEST(Pickers, APressTellsTheParentWhichTogglesOnlyACell) {
    CWeekDaysPicker days(5);
    CCalendarPicker calendars(9);
    for (CPickerStrip* picker : {static_cast<CPickerStrip*>(&days), static_cast<CPickerStrip*>(&calendars)}) {
        SCOPED_TRACE(picker->objectName().toStdString());
        picker->resize(260, 30);
        picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
        QSignalSpy spy(picker, &CPickerStrip::pressed);
        QObject::connect(picker, &CPickerStrip::pressed, picker,
                         [picker](unsigned, const QPoint& point) { picker->ToggleAt(point); });
        const QString before = LitSlots(*picker);
        const QRect first = picker->CellRect(0), second = picker->CellRect(1);
        ASSERT_EQ(second.left() - first.right() - 1, CPickerStrip::kCellGap);
        // QRect::right() is the last column inside the cell, so adding 2 lands on the second
        // column of the gap. The assertion above ties the distance between the cells to kCellGap,
        // which must be at least 2 for this point to miss both.
        const QPoint gap(first.right() + 2, first.center().y());
        QTest::mouseClick(picker, Qt::LeftButton, {}, gap);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy[0][0].toUInt(), picker->GetNotifyId());
        EXPECT_EQ(spy[0][1].toPoint(), gap);
        EXPECT_EQ(LitSlots(*picker), before);
        QTest::mouseClick(picker, Qt::LeftButton, {}, second.center());
        EXPECT_NE(LitSlots(*picker)[1], before[1]);
        // Cutting out slot 1 from both strings compares all the other cells at once.
        EXPECT_EQ(LitSlots(*picker).remove(1, 1), QString(before).remove(1, 1));
        // From the keyboard: the arrows move among the cells, Space presses the one in focus.
        picker->setFocus();
        // The click before went to cell 1, so one step left has to reach cell 0. Space then
        // reports that cell's centre through the same signal, and the same handler toggles it.
        QTest::keyClick(picker, Qt::Key_Left);
        QTest::keyClick(picker, Qt::Key_Space);
        EXPECT_EQ(spy.last()[1].toPoint(), first.center());
        EXPECT_EQ(LitSlots(*picker)[0], before[0] == '1' ? '0' : '1');
    }
    EXPECT_EQ(days.GetNotifyId(), 5u);
    EXPECT_EQ(calendars.GetNotifyId(), 9u);
}

// Only the low four bits count: 0xF5 is 1111 0101, so 5 is kept and slots 0 and 2 light up.
// InitItems makes all the cells dark again.
TEST(CalendarPicker, FourNumberedCellsStartDark) {
    CCalendarPicker picker;
    EXPECT_EQ(Labels(picker), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(picker.GetMask(), 0);
    picker.SetMask(0xF5);
    EXPECT_EQ(LitSlots(picker), "1010");
    EXPECT_EQ(picker.GetMask(), 5);
    picker.InitItems();
    EXPECT_EQ(picker.GetMask(), 0);
}

TEST(Pickers, BackgroundShowsTheRowsStateAndCellsTheirOwn) {
    struct Case {
        bool highlighted, alert;
        COLORREF back;
    } cases[] = {
        {false, false, CPickerStrip::kNormalBack},
        {true, false, CPickerStrip::kHighlightBack},
        {false, true, CPickerStrip::kAlertBack},
        {true, true, CPickerStrip::kAlertBack},  // the alert wins
    };
    CCalendarPicker picker;
    picker.resize(120, 30);
    // Lights cell 0 and leaves cell 1 dark, so each row can check both cell colours against the
    // same background.
    picker.SetMask(1);
    for (const Case& c : cases) {
        picker.SetHighlighted(c.highlighted);
        picker.SetAlert(c.alert);
        EXPECT_EQ(ctest::PixelAt(&picker, 3, 3), ctest::Hex(c.back));
        const QRect lit = picker.CellRect(0), dark = picker.CellRect(1);
        // One pixel in from the corner samples the cell's fill, away from the label. The cell
        // colours must stay the same in all four rows while the background changes.
        EXPECT_EQ(ctest::PixelAt(&picker, lit.left() + 1, lit.top() + 1), ctest::Hex(CPickerStrip::kLitCell));
        EXPECT_EQ(ctest::PixelAt(&picker, dark.left() + 1, dark.top() + 1),
                  ctest::Hex(CPickerStrip::kDarkCell));
    }
}

}  // namespace
