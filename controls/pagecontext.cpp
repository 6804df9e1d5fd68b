#include "controls/pagecontext.h"

#include <strings.h>

#include "core/cache.h"
#include "core/records.h"

namespace Controls {

bool IsAdmin(CCache& store) {
    std::string user;
    store.GetStdString(Ravik2::kSystemRecordId, Ravik2::Key::CurrentUser, user);
    return strcasecmp(user.c_str(), "Admin") == 0;
}

void Refuse(IShellPrompter& prompter, const std::string& text) {
    prompter.MessageBox(text, {}, BoxButtons::Ok, BoxIcon::Error);
}

bool Confirm(IShellPrompter& prompter, const std::string& text) {
    return prompter.MessageBox(text, {}, BoxButtons::YesNo, BoxIcon::Warning) == IDYES;
}

}  // namespace Controls
