#include "controls/dialogart.h"

#include <QtGlobal>

#include "controls/resources.h"
#include "core/records.h"

// The resource file of a static library must be registered by name, from outside any namespace.
static void RegisterDialogArt() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(dialogart);
        return true;
    }();
    (void)registered;
}

namespace {

struct TypeArt {
    const char* type;
    unsigned icon;
};
constexpr TypeArt kTypeArt[] = {
    {Ravik2::RecordType::RfReader, kRfReaderIcon},
    {Ravik2::RecordType::RfSlave, kRfSlaveIcon},
    {Ravik2::RecordType::IrReader, kIrReaderIcon},
    {Ravik2::RecordType::LfMaster, kLfReaderIcon},
    {Ravik2::RecordType::LfSlave, kLfReaderIcon},
    {Ravik2::RecordType::Proximity, kProximityIcon},
    {Ravik2::RecordType::Rdu, kRduIcon},
    {Ravik2::RecordType::IoUnit, kIoUnitIcon},
    {Ravik2::RecordType::Lf, kLfIcon},
    {Ravik2::RecordType::Espa, kEspaIcon},
    {Ravik2::RecordType::WiegandIf, kWiegandIcon},
};

}  // namespace

QString DialogArtPath(unsigned iconId) {
    RegisterDialogArt();
    return ResourcePath("icon", iconId);
}

unsigned DeviceTypeArt(const std::string& type) {
    for (const TypeArt& art : kTypeArt) {
        if (type == art.type) return art.icon;
    }
    return 0;
}

QIcon DeviceTypeIcon(const std::string& type) {
    const unsigned art = DeviceTypeArt(type);
    return QIcon(DialogArtPath(art != 0 ? art : kRfReaderIcon));
}
