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

}  // namespace Controls
