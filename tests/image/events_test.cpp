/*
 * Pins the text tables for events as plain data: the name of an event code, the name of a code and
 * value pair, and the values offered for a code. Each test walks a table of cases through one
 * lookup and compares exact strings, so changing a text, a gap or the order of a list means
 * changing its row here too.
 */
#include "image/events.h"

#include <gtest/gtest.h>

namespace {

using Ravik2::GetEventDataName;
using Ravik2::GetEventDataValues;
using Ravik2::GetEventName;

// Codes on both sides of the named range 1 to 13 (0, 14, 255 and -1) must give an empty string,
// not a fallback text.
TEST(EventNames, EveryCodeAndNothingElse) {
    const std::vector<std::pair<int, const char*>> cases = {
        {0, ""},
        {1, "Button1"},
        {2, "Button2"},
        {3, "LF"},
        {4, "Motion"},
        {5, "Proximity"},
        {6, "Badge Message"},
        {7, "Input"},
        {8, "Trouble"},
        {9, "Lost Away"},
        {10, "On Site"},
        {11, "Watchdog"},
        {12, "Time"},
        {13, "Battery Low"},
        {14, ""},
        {255, ""},
        {-1, ""},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(GetEventName(code), text) << "code " << code;
}

TEST(EventDataNames, ListedPairsOnly) {
    struct Case {
        int code, value;
        const char* text;
    };
    // Gaps inside a code's values matter as much as its ends: 8/6 and 8/8 have texts, 8/7 between
    // them has none.
    const Case cases[] = {
        {1, 0, "Button Up"},
        {1, 1, "Button Down"},
        {2, 1, "Button Down"},
        {1, 2, ""},
        {3, 0, "Location"},
        {3, 3, "Exit"},
        {3, 4, ""},
        {4, 0, "Motionless"},
        {4, 1, "In Motion"},
        {5, 0, "Access Granted"},
        {5, 1, "Invalid Key"},
        {5, 2, "Invalid Time Frame"},
        {5, 3, "Invalid Door"},
        {5, 4, "Key Expired"},
        {5, 10, "All Access Denied"},
        {5, 255, "Long Read"},
        {5, 5, ""},
        {6, 0, ""},
        {7, 0, "Open"},
        {7, 1, "Close"},
        {7, 2, ""},
        {7, 3, "Short Of Resistor"},
        {7, 4, "Open Of Resistor"},
        {8, 0, ""},
        {8, 1, "Tamper"},
        {8, 2, "Tamper Restore"},
        {8, 3, "Low Voltage"},
        {8, 4, "Low Voltage Restore"},
        {8, 5, "RS-485 Error"},
        {8, 6, "RS-485 Error Restore"},
        {8, 7, ""},
        {8, 8, "Bus Capacity Exceeded"},
        {8, 9, ""},
        {8, 11, "Antenna"},
        {8, 12, "Antenna Restore"},
        {8, 100, ""},
        {8, 254, "All Troubles"},
        {8, 255, "All Restores"},
        {9, 0, ""},
        {11, 0, "Deactivate"},
        {11, 1, "Activate"},
        {11, 2, "Startup"},
        {12, 0, ""},
        {13, 0, ""},
        {0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetEventDataName(c.code, c.value), c.text) << c.code << "/" << c.value;
}

TEST(EventDataValues, OfferedInEditorOrderAndAppended) {
    // The offered values can be fewer than the named ones: 3/3 is named "Exit", yet code 3 offers
    // only 0, 1 and 2. Order counts, so code 1 gives "1" before "0".
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {1, {"1", "0"}},
        {2, {"1", "0"}},
        {3, {"0", "1", "2"}},
        {4, {"1", "0"}},
        {5, {"0", "1", "255"}},
        {6, {}},
        {7, {"4", "3", "1", "0"}},
        {8, {"1", "2", "3", "4", "5", "6", "8", "11", "12", "254", "255"}},
        {9, {}},
        {11, {"1", "0", "2"}},
        {13, {}},
        {0, {}},
    };
    for (const auto& [code, expected] : cases) {
        // The entry already present shows that the call appends: for code 6, which offers nothing,
        // the list must still be just "keep".
        std::vector<std::string> list{"keep"};
        GetEventDataValues(code, list);
        std::vector<std::string> want{"keep"};
        want.insert(want.end(), expected.begin(), expected.end());
        EXPECT_EQ(list, want) << "code " << code;
    }
}

}  // namespace
