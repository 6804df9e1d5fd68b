#pragma once
// The services every page, table, dialog and chooser is given in its constructor: the store, the
// device manager and the prompter. Only the program's main reads the globals; everything below it
// works on the context it was handed, so tests hand in their own.
#include <string>

#include "controls/prompter.h"
#include "core/form.h"

class CCache;
namespace RavikNG {
class CReaderManager;
}

struct PageContext {
    CCache& store;
    RavikNG::CReaderManager& manager;
    Controls::IShellPrompter& prompter;
};

namespace Controls {

// True while the logged-in user ("CurrentUser" of the System record) is "Admin", in any case.
bool IsAdmin(CCache& store);

}  // namespace Controls
