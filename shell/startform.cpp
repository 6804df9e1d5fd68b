#include "shell/startform.h"

#include "core/cache.h"
#include "core/crypto.h"
#include "core/form.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/texts.h"
#include "shell/shelltext.h"

namespace Key = Ravik2::Key;

CStartForm::CStartForm(CCache& store, Decrypt decrypt)
    : m_store(store), m_decrypt(decrypt ? std::move(decrypt) : Decrypt(Ravik2::DecryptPassword)) {}

LoginRow CStartForm::Load(uint32_t id) const {
    LoginRow row;
    m_store.GetStdString(id, Key::CurrentUser, row.user);
    return row;
}

Forms::Refusal CStartForm::Check(const LoginRow& row) const {
    return row.user.empty() ? Forms::RefusalOf(IDS_WRONG_USER) : Forms::Refusal{};
}

bool CStartForm::Save(uint32_t id, const LoginRow& row, const Forms::Ask&, Forms::Refusal& refusal) {
    if ((refusal = Check(row))) return false;
    // The stored password and the current user are read and written as one; a store held
    // elsewhere past the lock's wait refuses the login (nothing read as "", nothing written).
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CStartPage::OnLogin")) {
        refusal = Forms::StoreBusy();
        return false;
    }
    std::string stored;
    m_store.GetStdString(id, row.user == "Admin" ? Key::AdminPassword : Key::UserPassword, stored);
    const std::string clear = stored.empty() ? std::string() : m_decrypt(stored);
    if (!stored.empty() && clear.empty())
        Ravik2::Trace("CStartPage::OnLogin -- the stored password of %s does not decrypt; login refused",
                      row.user.c_str());
    if ((!stored.empty() && clear.empty()) || clear != row.password) {
        refusal = Forms::RefusalOf(IDS_WRONG_PASSWORD, kPasswordColumn);
        return false;
    }
    if (!m_store.SetString(id, Key::CurrentUser, row.user)) {
        refusal = Forms::StoreBusy();
        return false;
    }
    return true;
}
