#pragma once
// The device type icons of the device choice dialog and the add (icon 10165) and delete
// (icon 10136) icons of the pages' add and delete buttons.
#include <QString>

// The resource path of an icon of this set (ResourcePath("icon", id)), its resources registered.
QString DialogArtPath(unsigned iconId);
