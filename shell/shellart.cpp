#include "shell/shellart.h"

#include <QtGlobal>

// The resource file of a static library must be registered by name, from outside any namespace.
void RegisterShellArt() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    (void)registered;
}
