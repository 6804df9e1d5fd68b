#pragma once
// The device type icons of the device choice dialog and the add and delete icons of the pages'
// add and delete buttons.
#include <QString>

// The pages' add and delete icons.
constexpr unsigned kDialogAddIcon = 10165;
constexpr unsigned kDialogDeleteIcon = 10136;

// The resource path of an icon of this set (ResourcePath("icon", id)), its resources registered.
QString DialogArtPath(unsigned iconId);
