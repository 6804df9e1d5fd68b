#include "shell/closetransfer.h"

#include "comm/readermanager.h"
#include "controls/prompter.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/texts.h"
#include "devices/devicestext.h"

namespace {

const char* KindName(uint32_t kind) {
    if (kind == RavikNG::kTransferFirmware) return "firmware update";
    if (kind == RavikNG::kTransferImageWrite) return "Download LP";
    return "image upload";
}

}  // namespace

bool ConfirmCloseDuringTransfer(CCache& store, RavikNG::CReaderManager& manager,
                                Controls::IShellPrompter& prompter) {
    uint32_t device = 0, kind = 0;
    if (!manager.RunningTransfer(device, kind)) return true;
    int question = Devices::IDS_CLOSE_DURING_UPLOAD;
    if (kind == RavikNG::kTransferFirmware) question = Devices::IDS_CLOSE_DURING_UPGRADE;
    if (kind == RavikNG::kTransferImageWrite) question = Devices::IDS_CLOSE_DURING_DOWNLOAD_LP;
    std::string name;
    store.GetRecordName(name, device);
    if (!Controls::Confirm(prompter, FormatResourceString(question, {name}), {}, Controls::BoxIcon::Question))
        return false;
    LogCutTransfer(store, manager);
    return true;
}

void LogCutTransfer(CCache& store, RavikNG::CReaderManager& manager) {
    uint32_t device = 0, kind = 0;
    if (!manager.RunningTransfer(device, kind)) return;
    std::string name;
    store.GetRecordName(name, device);
    Ravik2::Trace("Closing while the %s of %s (%u) runs: the transfer is cut", KindName(kind), name.c_str(),
                  static_cast<unsigned>(device));
}
