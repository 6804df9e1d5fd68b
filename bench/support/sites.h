#pragma once
// Generated installations for the benchmarks that measure a site (store, shell, devices,
// manager, the badge pages): one store generator, so they measure stores of the same make at the
// same sizes, and anyone can write such a store to a file and repeat a figure
// (corvel-benchsite big|badges:N|devices:N FILE, or the sizes below).
//
// A site is written in the store's file form, as a save writes it (records in the order of
// their id texts, keys in order), and loaded: record 1, then the all-badges group and the badge
// groups, the RF reader masters each followed by its slaves and its rules, the badges, the
// pagers. Ids count up from 1001 in that order, so a benchmark knows them without a search.
#include <cstdint>
#include <string>
#include <vector>

class CCache;

namespace benchsupport {

struct SiteShape {
    int badges = 0;
    int badgeGroups = 0;  // every badge is in one of them, in turn; and in the all-badges group
    int pagers = 0;
    int masters = 0;          // RF reader masters
    int slavesPerMaster = 0;  // "Ravik RF Slave" each, or the six slave types in turn (mixedSlaves)
    bool mixedSlaves = false;
    int rulesPerMaster = 0;
    std::string network = "10.7";  // masters at network.(m / 250).(m % 250 + firstHost)
    int firstHost = 1;
    uint64_t badgeNeurons = 0x100000;   // badge k's RFID: badgeNeurons + k
    uint64_t pagerNeurons = 0x300000;   // pager p's: pagerNeurons + p
    uint64_t deviceNeurons = 0xB00000;  // master m's: deviceNeurons + 16 m, its slave s's + s
    int Devices() const { return masters * (1 + slavesPerMaster); }
};

// The big site: 50,000 badges in 500 groups, 5,000 pagers, 1,000 devices (100 RF reader
// masters with 9 slaves each), 20 rules per master.
SiteShape BigSite();
// Badges only, in 3 groups (5,000, 20,000, 50,000 are the sizes measured).
SiteShape BadgeSite(int badges);
// devices / 10 masters with 9 slaves each (100 and 1,000 are the sizes measured).
SiteShape DeviceSite(int devices);

// One RF reader master at 10.1.0.2 (RFID 001122334455) with one slave (001122334456), and
// badges (000000100000 on): the site whose badge reports the notice benchmarks feed.
SiteShape ReportingSite(int badges);

// The ids of a generated site.
struct Site {
    uint32_t allBadges = 0;
    std::vector<uint32_t> groups, masters, slaves, rules, badges, pagers;
};

// The store file text of the shape, and the ids its records get.
std::string SiteText(const SiteShape& shape, Site* ids = nullptr);
// Writes the site to path (ids: the ids its records get); false when the file cannot be written.
bool WriteSite(const std::string& path, const SiteShape& shape, Site* ids = nullptr);
// Writes the site to path and loads it into the store (which then saves to path); its ids. The
// program ends with a message when either fails.
Site LoadSite(CCache& store, const std::string& path, const SiteShape& shape);

}  // namespace benchsupport
