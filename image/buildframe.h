#pragma once
// The frame both image builders run their own tables in: what the tables of one build share,
// and the steps every build takes before and after them.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "image/imagecommon.h"
#include "image/references.h"

class CCache;

namespace Ravik2::ImageBuild {

// What the table writers of one build share: the refusal text, and what the tables written
// first decided that the later ones look up. A builder adds what only its tables use.
struct BuildContext {
    // kind names the image in the trace line of a refused build ("LP", "ESPA LP").
    BuildContext(std::string& error, const char* kind) : errorText(error), imageKind(kind) {}

    // Sets errorText to text and traces it; false.
    bool Fail(const std::string& text);

    std::string& errorText;
    const char* imageKind;
    CDWordArray groups;                 // the master's device groups: group n gets bit n
    std::map<uint32_t, int> groupBits;  // group record id -> its bit
    std::map<uint32_t, int> zoneSlots;  // time frame record id -> its slot, -1 for none
    std::optional<CDeviceNames> names;  // made once the devices and time frames are written
    std::optional<CReferences> refs;    // what the rules and actions may name
    CBadgeCollector badges;
    uint32_t badEntry = 0;  // the first device whose entry's values the image cannot hold
    InputTriggers inputs;   // the inputs the rules name, with their rules' slots
};

// A builder's part of one build.
struct BuildSteps {
    ImageHeader& header;                    // its magic is set once the master is known
    std::function<std::string()> holidays;  // writes the holiday bitmap: its refusal, or ""
    std::function<bool()> tables;           // writes the tables after the group bits; false: refused
};

// One build of the master's image into the builder's block: under the store's lock (so the
// build sees one state of the store and no read of a list can fail half-way and leave a table
// short), the master checked, the magic and the holidays written, the master's device groups
// given their bits, the builder's tables written and the device entries checked. False with
// build.errorText set.
bool BuildTables(CCache& cache, uint32_t master, BuildContext& build, const BuildSteps& steps);

// Saves a built image in the folder: the saved file's path, or "" with errorText set and traced
// under kind ("LP", "ESPA LP").
std::string SaveImage(CCache& cache, uint32_t master, const std::string& folder, const BuiltImage& image,
                      const char* kind, std::string& errorText);

}  // namespace Ravik2::ImageBuild
