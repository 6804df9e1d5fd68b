#include "shell/generalsettingsform.h"

#include "core/cache.h"
#include "core/crypto.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/utils.h"
#include "shell/shelltext.h"

using Ravik2::kSystemRecordId;
namespace Key = Ravik2::Key;

CGeneralSettingsForm::CGeneralSettingsForm(CCache& store, Cipher encrypt, Cipher decrypt)
    : m_store(store),
      m_encrypt(encrypt ? std::move(encrypt) : Cipher(Ravik2::EncryptPassword)),
      m_decrypt(decrypt ? std::move(decrypt) : Cipher(Ravik2::DecryptPassword)) {}

GeneralSettings CGeneralSettingsForm::Load() const {
    GeneralSettings settings;
    std::string stored;
    m_store.GetStdString(kSystemRecordId, Key::AdminPassword, stored);
    settings.adminPassword = m_decrypt(stored);
    m_store.GetStdString(kSystemRecordId, Key::UserPassword, stored);
    settings.userPassword = m_decrypt(stored);
    int value = 0;
    m_store.GetInt(kSystemRecordId, Key::SelectLastMaster, value);
    settings.selectLastMaster = value != 0;
    m_store.GetInt(kSystemRecordId, Key::UseDhcp, value);
    settings.useDhcp = value != 0;
    m_store.GetInt(kSystemRecordId, Key::AutoEnroll, value);
    settings.autoEnroll = value != 0;
    return settings;
}

CGeneralSettingsForm::Refusal CGeneralSettingsForm::Save(const GeneralSettings& settings) {
    if (settings.adminPassword.empty()) return {IDS_ADMIN_PASSWORD_EMPTY, Field::AdminPassword};
    if (settings.userPassword.empty()) return {IDS_USER_PASSWORD_EMPTY, Field::UserPassword};
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CGeneralSettingsDlg::OnSave")) return {IDS_SHELL_STORE_BUSY, Field::None};
    const std::string admin = m_encrypt(settings.adminPassword);
    const std::string user = m_encrypt(settings.userPassword);
    if (admin.empty() || user.empty()) {
        // An empty stored password would let anyone log in.
        Ravik2::Trace("CGeneralSettingsDlg::OnSave -- fail to encrypt the passwords; nothing saved");
        return {IDS_NOT_ENCRYPTED, Field::None};
    }
    m_store.SetString(kSystemRecordId, Key::AdminPassword, admin);
    m_store.SetString(kSystemRecordId, Key::UserPassword, user);
    m_store.SetInt(kSystemRecordId, Key::SelectLastMaster, settings.selectLastMaster ? 1 : 0);
    m_store.SetInt(kSystemRecordId, Key::UseDhcp, settings.useDhcp ? 1 : 0);
    m_store.SetInt(kSystemRecordId, Key::AutoEnroll, settings.autoEnroll ? 1 : 0);
    return {};
}
