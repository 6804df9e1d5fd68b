#include "comm/espadevice.h"

namespace RavikNG {
namespace {
const CNetworkMaster::Kind kEspaKind{"Ravik ESPA", "Invalid ESPA Device", "Invalid IP configuration", false,
                                     true};
}  // namespace

CEspaDevice::CEspaDevice(CCache& store, uint32_t recordId, const PlatformServices& services)
    : CNGDevice(store, recordId, services), CNetworkMaster(kEspaKind) {}

void CEspaDevice::LoadFromDatabase() {
    CNGDevice::LoadFromDatabase();
    LoadAddress();
}

bool CEspaDevice::SetParametersRequest(CKeyValueMessage& message) {
    return CNGDevice::SetParametersRequest(message) && AddMasterParameters(message);
}

void CEspaDevice::BeginUpdateFirmware(const std::string& requestId, const std::string&,
                                      CKeyValueMessage& message) {
    BuildBeginUpdate(requestId, message);
}

bool CEspaDevice::EndUpdateFirmware(const std::string&, CKeyValueMessage& message) {
    EndUpdate();
    return SetDateTimeRequest(message);
}

}  // namespace RavikNG
