#include "controls/dialogart.h"

#include <QtGlobal>

#include "controls/resources.h"

// The resource file of a static library must be registered by name, from outside any namespace.
static void RegisterDialogArt() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(dialogart);
        return true;
    }();
    (void)registered;
}

QString DialogArtPath(unsigned iconId) {
    RegisterDialogArt();
    return ResourcePath("icon", iconId);
}
