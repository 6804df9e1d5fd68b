#include "shell/startform.h"

#include <strings.h>

#include "core/cache.h"
#include "core/crypto.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/utils.h"
#include "shell/shelltext.h"

using Ravik2::kSystemRecordId;
namespace Key = Ravik2::Key;

CStartForm::CStartForm(CCache& store, Decrypt decrypt)
    : m_store(store), m_decrypt(decrypt ? std::move(decrypt) : Decrypt(Ravik2::DecryptPassword)) {}

CStartForm::Result CStartForm::Login(const std::string& user, const std::string& password) {
    Result result;
    if (user.empty()) {
        result.textId = IDS_WRONG_USER;
        return result;
    }
    // The stored password and the current user are read and written as one; a store held
    // elsewhere past the lock's wait refuses the login (nothing read as "", nothing written).
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CStartPage::OnLogin")) {
        result.textId = IDS_SHELL_STORE_BUSY;
        return result;
    }
    std::string stored;
    m_store.GetStdString(kSystemRecordId, user == "Admin" ? Key::AdminPassword : Key::UserPassword, stored);
    const std::string clear = stored.empty() ? std::string() : m_decrypt(stored);
    if (!stored.empty() && clear.empty()) {
        Ravik2::Trace("CStartPage::OnLogin -- the stored password of %s does not decrypt; login refused",
                      user.c_str());
        result.textId = IDS_WRONG_PASSWORD;
        result.focusPassword = true;
        return result;
    }
    if (clear != password) {
        result.textId = IDS_WRONG_PASSWORD;
        result.focusPassword = true;
        return result;
    }
    if (!m_store.SetString(kSystemRecordId, Key::CurrentUser, user)) {
        result.textId = IDS_SHELL_STORE_BUSY;
        return result;
    }
    result.ok = true;
    return result;
}

std::string CStartForm::CurrentUser() const {
    std::string user;
    m_store.GetStdString(kSystemRecordId, Key::CurrentUser, user);
    return user;
}
