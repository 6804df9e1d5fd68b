#include "shell/generalsettingsform.h"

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

CGeneralSettingsForm::CGeneralSettingsForm(CCache& store, Cipher encrypt, Cipher decrypt)
    : m_store(store),
      m_encrypt(encrypt ? std::move(encrypt) : Cipher(Ravik2::EncryptPassword)),
      m_decrypt(decrypt ? std::move(decrypt) : Cipher(Ravik2::DecryptPassword)) {}

GeneralSettings CGeneralSettingsForm::Load(uint32_t id) const {
    GeneralSettings settings;
    std::string stored;
    m_store.GetStdString(id, Key::AdminPassword, stored);
    settings.adminPassword = m_decrypt(stored);
    m_store.GetStdString(id, Key::UserPassword, stored);
    settings.userPassword = m_decrypt(stored);
    int value = 0;
    m_store.GetInt(id, Key::SelectLastMaster, value);
    settings.selectLastMaster = value != 0;
    m_store.GetInt(id, Key::UseDhcp, value);
    settings.useDhcp = value != 0;
    m_store.GetInt(id, Key::AutoEnroll, value);
    settings.autoEnroll = value != 0;
    return settings;
}

Forms::Refusal CGeneralSettingsForm::Check(const GeneralSettings& settings) const {
    if (settings.adminPassword.empty())
        return Forms::RefusalOf(IDS_ADMIN_PASSWORD_EMPTY, kAdminPasswordColumn, Forms::Shown::Plain);
    if (settings.userPassword.empty())
        return Forms::RefusalOf(IDS_USER_PASSWORD_EMPTY, kUserPasswordColumn, Forms::Shown::Plain);
    return {};
}

bool CGeneralSettingsForm::Save(uint32_t id, const GeneralSettings& settings, const Forms::Ask&,
                                Forms::Refusal& refusal) {
    refusal = Check(settings);
    if (refusal) return false;
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CGeneralSettingsDlg::OnSave")) {
        refusal = Forms::StoreBusy();
        return false;
    }
    const std::string admin = m_encrypt(settings.adminPassword);
    const std::string user = m_encrypt(settings.userPassword);
    if (admin.empty() || user.empty()) {
        // An empty stored password would let anyone log in.
        Ravik2::Trace("CGeneralSettingsDlg::OnSave -- fail to encrypt the passwords; nothing saved");
        refusal = Forms::RefusalOf(IDS_NOT_ENCRYPTED, -1, Forms::Shown::Error);
        return false;
    }
    m_store.SetString(id, Key::AdminPassword, admin);
    m_store.SetString(id, Key::UserPassword, user);
    m_store.SetInt(id, Key::SelectLastMaster, settings.selectLastMaster ? 1 : 0);
    m_store.SetInt(id, Key::UseDhcp, settings.useDhcp ? 1 : 0);
    m_store.SetInt(id, Key::AutoEnroll, settings.autoEnroll ? 1 : 0);
    return true;
}
