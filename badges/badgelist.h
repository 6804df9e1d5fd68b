#pragma once
// What the badges page shows and does that is particular to badges: its kind of grouped list,
// the cell texts of a badge row and the heard badge with automatic enrolment. Qt-free.
#include <cstdint>
#include <ctime>
#include <string>

#include "badges/groupedlistform.h"
#include "comm/notices.h"

class CCache;

namespace Badges::BadgeList {

// Columns of the badge list.
enum Column : int { kName = 0, kRfid = 1, kExpiration = 2, kLastSeen = 3 };

// Badges in "RavikBadge" groups, sorted by "Name" or "Neuron".
Lists::ListKind Kind();

// A cell of a badge row: the name; the Neuron padded with "0" to 6 characters; the expiry
// ("No Expiration Date" for 255, else the asctime form, 0 being 1970); Last Seen as the local
// "%H:%M:%S", empty for 0.
std::string CellText(CCache& store, uint32_t badge, int column);

// Whether the badge's "LastSeen" lies within the last 5000 seconds before now.
bool HeardRecently(CCache& store, uint32_t badge, std::time_t now);

// A heard badge with automatic enrolment: with "AutoEnroll" on and a report of no known
// record, the badge of the reported id (zero-widened: 0x80001234 is 000080001234, named
// Badge[80001234]) is looked up and created when the store has none. record is the badge (0:
// none), created whether it was made now.
struct Enrolled {
    uint32_t record = 0;
    bool created = false;
};
Enrolled OnHeard(CCache& store, const RavikNG::BadgeEvent& event);

}  // namespace Badges::BadgeList
