#pragma once
// The transfer commands of the devices page without Qt: the checks Upgrade, Upload LP, Import LP
// and Export LP make before they start, and which chosen masters a rules copy takes.
#include <cstdint>
#include <vector>

#include "core/form.h"

class CCache;

namespace Devices {

// Why Upgrade refuses before the file is chosen (textId 0: the file chooser opens). busy: a
// firmware transfer runs; synchronizing: the Synchronize button reads "Synchronizing...".
Forms::Refusal CheckUpgrade(CCache& store, bool busy, const std::vector<uint32_t>& selected,
                            bool synchronizing);
// Why Upgrade stops after the file was chosen: a transfer started meanwhile, or a device behind
// a master that has none.
Forms::Refusal CheckUpgradeTarget(CCache& store, bool busy, uint32_t id);

// The three commands that act on one master.
enum class MasterCommand { UploadLP, ImportLP, ExportLP };
// Why the command refuses the selection (textId 0: it starts on selected.front()). Upload LP
// takes an RF reader master or an ESPA interface; Import LP and Export LP only an RF reader master.
Forms::Refusal CheckMasterCommand(CCache& store, MasterCommand command,
                                  const std::vector<uint32_t>& selected);

// The master Import LP copies from: the first chosen id, 0 (nothing is copied) when none was
// chosen. A copy from id 0 would empty the target.
uint32_t ImportSource(const std::vector<uint32_t>& chosen);
// The masters Export LP copies to: the chosen ids without 0 and without the source, in order. A
// target of 0 would delete every rule and action that names no master.
std::vector<uint32_t> ExportTargets(uint32_t source, const std::vector<uint32_t>& chosen);

}  // namespace Devices
