#pragma once
// Corvel's artwork is one Qt resource file keyed by kind and resource id.
#include <QString>
#include <string_view>

// ":/corvel/<kind>/<id>" with the kind in lower case ("IMAGE" -> "image", "bitmap", "icon").
// Registers the resource file of this library on first use.
QString ResourcePath(std::string_view kind, unsigned id);
