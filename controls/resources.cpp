#include "controls/resources.h"

#include <QtGlobal>

// The resource file of a static library must be registered by name, from outside any namespace.
static void RegisterControlsResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(controls);
        return true;
    }();
    (void)registered;
}

QString ResourcePath(std::string_view kind, unsigned id) {
    RegisterControlsResources();
    return QStringLiteral(":/corvel/") +
           QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size())).toLower() +
           QLatin1Char('/') + QString::number(id);
}
