#pragma once
// The device type icons (of the device choice dialog and the device list) and the add and delete
// icons of the pages' add and delete buttons.
#include <QIcon>
#include <QString>
#include <string>

// The pages' add and delete icons.
constexpr unsigned kDialogAddIcon = 10165;
constexpr unsigned kDialogDeleteIcon = 10136;

// The device type icons, 18 x 18. The LF master and slave share one.
constexpr unsigned kRfReaderIcon = 3042;
constexpr unsigned kRfSlaveIcon = 3047;
constexpr unsigned kIrReaderIcon = 3043;
constexpr unsigned kLfReaderIcon = 219;
constexpr unsigned kProximityIcon = 215;
constexpr unsigned kRduIcon = 10208;
constexpr unsigned kIoUnitIcon = 10207;
constexpr unsigned kLfIcon = 228;
constexpr unsigned kEspaIcon = 240;
constexpr unsigned kWiegandIcon = 14703;

// The resource path of an icon of this set (ResourcePath("icon", id)), its resources registered.
QString DialogArtPath(unsigned iconId);

// The icon of a record type, as the store spells it; 0 for a type without one (the Ethernet
// variants and the Wiegand proximity reader).
unsigned DeviceTypeArt(const std::string& type);
// The icon of a record type; a type without one has the RF reader's.
QIcon DeviceTypeIcon(const std::string& type);
