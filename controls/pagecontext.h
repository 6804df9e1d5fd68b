#pragma once
// The services every page, table, dialog and chooser is given in its constructor: the store, the
// device manager, the prompter and how choosers are made. The program's main makes them;
// everything below it works on the context it was handed, so tests hand in their own.
#include <functional>
#include <memory>
#include <string>

#include "controls/prompter.h"
#include "core/form.h"

class CCache;
class CPropertyPage;
namespace RavikNG {
class CReaderManager;
}
struct PageContext;

// The choosers a rule table opens: the badges or pagers page in choosing mode, which implements
// IChooserPage. The factory gets the context of the table that opens the chooser.
enum class ChooserKind { Badges, Pagers };
using ChooserFactory = std::function<std::unique_ptr<CPropertyPage>(ChooserKind, const PageContext&)>;

struct PageContext {
    CCache& store;
    RavikNG::CReaderManager& manager;
    Controls::IShellPrompter& prompter;
    // Empty where no chooser can be opened (a rule table then opens none).
    ChooserFactory choosers = {};
};

// A new chooser page of the kind from the context's factory; nullptr when it has none.
std::unique_ptr<CPropertyPage> MakeChooser(ChooserKind kind, const PageContext& context);

namespace Controls {

// True while the logged-in user ("CurrentUser" of the System record) is "Admin", in any case.
bool IsAdmin(CCache& store);

}  // namespace Controls
