// Generated installations for the benchmarks: the store file text of a site shape.
#include "bench/support/sites.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "core/cache.h"
#include "core/records.h"

namespace benchsupport {

namespace {

using namespace Ravik2;

// Records in the making: (id text, file text), ordered by id text when done, as a save orders.
// Every record has the fields a load adds, so the text is exactly what a save of it writes.
class SiteWriter {
public:
    // Starts a record with the next id and its header line. Field calls write to the newest
    // record, so a record must be finished before the next Begin.
    uint32_t Begin() {
        const uint32_t id = m_next++;
        std::string idText = std::to_string(id);
        std::string head;
        head.append("[").append(idText).append("]\r\n");
        m_records.emplace_back(std::move(idText), std::move(head));
        return id;
    }
    // Keys in the order a save writes them (without regard to case).
    void Field(const char* key, const std::string& value) {
        // Needs an earlier Begin, since back() on an empty list is undefined. Nothing sorts the
        // keys here, so callers must pass them in order.
        m_records.back().second.append(key).append("=").append(value).append("\r\n");
    }
    std::string Finish() {
        // m_next is by now one past the highest id handed out. Record 1 is built here because
        // Begin never gives out its id.
        std::string system = "[1]\r\nEnabled=1\r\nGroups=\r\nLastID=" + std::to_string(m_next) +
                             "\r\nProgramId=System\r\nRXBPort=7012\r\nRXPort=7777\r\n\r\n";
        // The order is that of text, not of numbers: "10000" sorts before "1001". Ids are unique,
        // so the record text never decides a comparison.
        std::sort(m_records.begin(), m_records.end());
        std::string text;
        for (const auto& [idText, record] : m_records) text += record + "\r\n";
        return system + text;  // "1" comes before every other id text
    }

private:
    uint32_t m_next = kFirstRecordId;
    std::vector<std::pair<std::string, std::string>> m_records;
};

std::string Hex12(uint64_t value) {
    // A 64-bit value takes at most 16 digits, so 24 bytes always hold it; 0x100000 becomes
    // "000000100000".
    char text[24];
    std::snprintf(text, sizeof text, "%012" PRIX64, value);
    return text;
}

void WriteMasters(SiteWriter& w, const SiteShape& shape, Site& ids) {
    static const char* const kSlaveTypes[] = {RecordType::RfSlave, RecordType::IrReader,
                                              RecordType::Rdu,     RecordType::Proximity,
                                              RecordType::IoUnit,  RecordType::LfMaster};
    for (int m = 0; m < shape.masters; ++m) {
        const uint32_t master = w.Begin();
        ids.masters.push_back(master);
        w.Field("Enabled", "1");
        w.Field("Groups", "");
        // Each third octet covers 250 masters: with firstHost 1, master 249 gets host 0.250 and
        // master 250 gets 1.1.
        w.Field("IpAdress", shape.network + "." + std::to_string(m / 250) + "." +
                                std::to_string(m % 250 + shape.firstHost));
        w.Field("Name", "Reader " + std::to_string(m));
        // The step of 16 leaves offsets 1 to 15 for the slaves: from 0xB00000, master 1 has B00010
        // and its slave 3 has B00013. A sixteenth slave would repeat the next master's number.
        w.Field("Neuron", Hex12(shape.deviceNeurons + 16u * static_cast<uint64_t>(m)));
        w.Field("ProgramId", RecordType::RfReader);
        for (int s = 1; s <= shape.slavesPerMaster; ++s) {
            ids.slaves.push_back(w.Begin());
            w.Field("Enabled", "1");
            w.Field("Groups", "");
            w.Field("MasterId", std::to_string(master));
            w.Field("Name", "Slave " + std::to_string(m) + "." + std::to_string(s));
            w.Field("Neuron",
                    Hex12(shape.deviceNeurons + 16u * static_cast<uint64_t>(m) + static_cast<uint64_t>(s)));
            // The 6 must match the length of kSlaveTypes. Slave 7 starts the table again, so nine
            // mixed slaves use its first three types twice.
            w.Field("ProgramId", shape.mixedSlaves ? kSlaveTypes[(s - 1) % 6] : RecordType::RfSlave);
        }
        for (int r = 0; r < shape.rulesPerMaster; ++r) {
            ids.rules.push_back(w.Begin());
            w.Field("Enabled", "1");
            w.Field("Event", "1");
            w.Field("Groups", "");
            w.Field("Master", std::to_string(master));
            w.Field("Name", "Rule " + std::to_string(r));
            w.Field("ProgramId", RecordType::Trigger);
        }
    }
}

// Reads ids.groups, so the groups must have been begun before this runs.
void WriteBadgesAndPagers(SiteWriter& w, const SiteShape& shape, Site& ids) {
    // Names in shuffled order (k = 7919 i mod n), so a sort by name has work to do.
    const bool shuffle = shape.badges % 7919 != 0;
    for (int i = 0; i < shape.badges; ++i) {
        // 7919 is prime, so when it does not divide n each k from 0 to n - 1 comes up exactly
        // once, and names and Neurons stay unique. With 50,000 badges, i = 7 gives 55,433 mod
        // 50,000 = 5,433. The product is taken in 64 bits because an int would overflow past i of
        // about 271,000.
        const uint64_t k = shuffle ? (static_cast<uint64_t>(i) * 7919u) % static_cast<uint64_t>(shape.badges)
                                   : static_cast<uint64_t>(i);
        ids.badges.push_back(w.Begin());
        w.Field("Enabled", "1");
        w.Field("Groups", ids.groups.empty()
                              ? std::string()
                              : std::to_string(ids.groups[static_cast<size_t>(i) % ids.groups.size()]));
        w.Field("Name", "Badge " + std::to_string(k));
        // Uses k like the name, not i, so "Badge 1" always has badgeNeurons + 1, while
        // ids.badges[1] is usually another badge.
        w.Field("Neuron", Hex12(shape.badgeNeurons + k));
        w.Field("ProgramId", RecordType::Badge);
    }
    for (int p = 0; p < shape.pagers; ++p) {
        ids.pagers.push_back(w.Begin());
        w.Field("Enabled", "1");
        w.Field("Groups", "");
        w.Field("Name", "Pager " + std::to_string(p));
        w.Field("Neuron", Hex12(shape.pagerNeurons + static_cast<uint64_t>(p)));
        w.Field("ProgramId", RecordType::Pager);
    }
}

}  // namespace

SiteShape BigSite() {
    SiteShape shape;
    shape.badges = 50000;
    shape.badgeGroups = 500;
    shape.pagers = 5000;
    shape.masters = 100;
    shape.slavesPerMaster = 9;
    shape.rulesPerMaster = 20;
    return shape;
}

SiteShape BadgeSite(int badges) {
    SiteShape shape;
    shape.badges = badges;
    shape.badgeGroups = 3;
    return shape;
}

SiteShape DeviceSite(int devices) {
    SiteShape shape;
    // Whole tens only: 105 devices give 10 masters and so 100 devices, and fewer than 10 give
    // none.
    shape.masters = devices / 10;
    shape.slavesPerMaster = 9;
    return shape;
}

SiteShape ReportingSite(int badges) {
    SiteShape shape;
    shape.masters = 1;
    shape.slavesPerMaster = 1;
    shape.badges = badges;
    shape.network = "10.1";
    shape.firstHost = 2;
    shape.deviceNeurons = 0x001122334455;
    return shape;
}

std::string SiteText(const SiteShape& shape, Site* out) {
    SiteWriter w;
    Site ids;
    if (shape.badges > 0) {
        ids.allBadges = w.Begin();
        w.Field("Groups", "");
        w.Field("IsAll", "1");
        w.Field("MembersPID", RecordType::Badge);
        w.Field("Name", "All badges");
        w.Field("ProgramId", RecordType::Group);
    }
    for (int g = 0; g < shape.badgeGroups; ++g) {
        ids.groups.push_back(w.Begin());
        w.Field("Groups", "");
        w.Field("MembersPID", RecordType::Badge);
        w.Field("Name", "Group " + std::to_string(g));
        w.Field("ProgramId", RecordType::Group);
    }
    // The order of these calls fixes the ids. With the first id 1001, the big site has groups at
    // 1002 to 1501, masters from 1502 in steps of 30 (one master, 9 slaves, 20 rules), badges from
    // 4502 and pagers from 54502.
    WriteMasters(w, shape, ids);
    WriteBadgesAndPagers(w, shape, ids);
    // Moved only now, because the writers above still fill and read ids.
    if (out) *out = std::move(ids);
    return w.Finish();
}

bool WriteSite(const std::string& path, const SiteShape& shape, Site* ids) {
    // Binary mode keeps the CR LF line ends as they were built.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << SiteText(shape, ids);
    // A failed open or write leaves the stream in a failed state, so this one test after the flush
    // covers them all.
    return static_cast<bool>(file.flush());
}

Site LoadSite(CCache& store, const std::string& path, const SiteShape& shape) {
    Site ids;
    // A benchmark on a store that is not the site would measure nothing: it ends here.
    if (!WriteSite(path, shape, &ids) || !store.Load(path)) {
        std::fprintf(stderr, "bench: cannot write and load the generated site %s\n", path.c_str());
        std::abort();
    }
    return ids;
}

}  // namespace benchsupport
