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

std::string RunBuild(CCache& cache, uint32_t master, const std::string& folder, BuildContext& build,
                     const BuildSteps& steps) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) {
        build.Fail(GetResourceString(IDS_BUILD_STORE_BUSY));
        return {};
    }
    if (!cache.Exists(master)) {
        build.Fail(GetResourceString(IDS_INVALID_MASTER));
        return {};
    }
    TraceObject(cache, master, "Starting to Build LP image");
    steps.header.magic = kImageMagic;
    if (std::string refusal = steps.holidays(); !refusal.empty()) {
        build.Fail(refusal);
        return {};
    }
    if (std::string refusal = AssignGroupBits(cache, master, build.groups, build.groupBits);
        !refusal.empty()) {
        build.Fail(refusal);
        return {};
    }
    if (!steps.tables()) return {};
    // A device entry's values that no rule's refusal named (one names the rule as well).
    if (build.badEntry != 0) {
        build.Fail(DeviceEntryRefusal(cache, build.badEntry));
        return {};
    }
    std::string failure;
    std::string path = SaveBuiltImage(cache, master, folder, steps.image, failure);
    if (path.empty()) build.Fail(failure);
    return path;
}

}  // namespace Ravik2::ImageBuild
