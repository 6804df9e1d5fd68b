#include "image/buildframe.h"

#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/texts.h"
#include "core/trace.h"
#include "image/imagetext.h"
#include "image/imagevalues.h"

namespace Ravik2::ImageBuild {

bool BuildContext::Fail(const std::string& text) {
    errorText = text;
    Trace("Build of %s image failed: %s", imageKind, text.c_str());
    return false;
}

bool BuildTables(CCache& cache, uint32_t master, BuildContext& build, const BuildSteps& steps) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) {
        return build.Fail(GetResourceString(IDS_BUILD_STORE_BUSY));
    }
    if (!cache.Exists(master)) {
        return build.Fail(GetResourceString(IDS_INVALID_MASTER));
    }
    TraceObject(cache, master, "Starting to Build LP image");
    steps.header.magic = kImageMagic;
    if (std::string refusal = steps.holidays(); !refusal.empty()) return build.Fail(refusal);
    if (std::string refusal = AssignGroupBits(cache, master, build.groups, build.groupBits); !refusal.empty())
        return build.Fail(refusal);
    if (!steps.tables()) return false;
    // A device entry's values that no rule's refusal named (one names the rule as well).
    if (build.badEntry != 0) return build.Fail(DeviceEntryRefusal(cache, build.badEntry));
    return true;
}

std::string SaveImage(CCache& cache, uint32_t master, const std::string& folder, const BuiltImage& image,
                      const char* kind, std::string& errorText) {
    std::string failure;
    std::string path = SaveBuiltImage(cache, master, folder, image, failure);
    if (path.empty()) BuildContext(errorText, kind).Fail(failure);
    return path;
}

}  // namespace Ravik2::ImageBuild
