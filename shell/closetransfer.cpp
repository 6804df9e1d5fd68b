#include "shell/closetransfer.h"

#include "comm/readermanager.h"
#include "controls/prompter.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/texts.h"
#include "devices/devicestext.h"

bool ConfirmCloseDuringTransfer(CCache& store, RavikNG::CReaderManager& manager,
                                Controls::IShellPrompter& prompter) {
    uint32_t device = 0, kind = 0;
    if (!manager.RunningTransfer(device, kind)) return true;
    int question = 0;
    if (kind == RavikNG::kTransferFirmware) question = Devices::IDS_CLOSE_DURING_UPGRADE;
    if (kind == RavikNG::kTransferImageRead) question = Devices::IDS_CLOSE_DURING_UPLOAD;
    if (question == 0) return true;
    std::string name;
    store.GetRecordName(name, device);
    if (prompter.MessageBox(FormatResourceString(question, {name}), {}, Controls::BoxButtons::YesNo,
                            Controls::BoxIcon::Question) != Controls::IDYES)
        return false;
    Ravik2::Trace("Closing while the %s of %s (%u) runs: the transfer is cut",
                  kind == RavikNG::kTransferFirmware ? "firmware update" : "image upload", name.c_str(),
                  static_cast<unsigned>(device));
    return true;
}
