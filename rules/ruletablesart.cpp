#include "rules/ruletablesart.h"

#include <QtGlobal>

// The resource file of a static library must be registered by name, from outside any namespace.
void RegisterRuleTablesArt() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(ruletables);
        return true;
    }();
    (void)registered;
}
