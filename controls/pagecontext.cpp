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

void ShowRefusal(IShellPrompter& prompter, const Forms::Refusal& refusal) {
    static constexpr BoxIcon kIcons[] = {BoxIcon::Error, BoxIcon::Warning, BoxIcon::None};
    if (!refusal || refusal.shown == Forms::Shown::Silent) return;
    prompter.MessageBox(refusal.text, refusal.caption, BoxButtons::Ok,
                        kIcons[static_cast<int>(refusal.shown)]);
}

void Refuse(IShellPrompter& prompter, const std::string& text) {
    ShowRefusal(prompter, {0, text});
}

bool Confirm(IShellPrompter& prompter, const std::string& text) {
    return prompter.MessageBox(text, {}, BoxButtons::YesNo, BoxIcon::Warning) == IDYES;
}

}  // namespace Controls
