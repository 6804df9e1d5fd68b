#pragma once
// The five global settings of the "System" record without their page: the two login
// passwords (stored encrypted) and the three switches.
#include <cstdint>
#include <functional>
#include <string>

#include "core/form.h"

class CCache;

struct GeneralSettings {
    std::string adminPassword;  // in clear text while the page shows it
    std::string userPassword;
    bool selectLastMaster = false;
    bool useDhcp = false;
    bool autoEnroll = false;
};

class CGeneralSettingsForm {
public:
    using Cipher = std::function<std::string(const std::string&)>;
    // encrypt and decrypt: the password utilities (test seams).
    explicit CGeneralSettingsForm(CCache& store, Cipher encrypt = {}, Cipher decrypt = {});

    // The refusal's columns: the field the page puts the focus on.
    static constexpr int kAdminPasswordColumn = 0;
    static constexpr int kUserPasswordColumn = 1;

    // The stored values of the record (id: the System record), passwords decrypted; missing
    // keys read empty and 0.
    GeneralSettings Load(uint32_t id) const;
    // An empty administrator password, else an empty user password, with its column (shown
    // without an icon).
    Forms::Refusal Check(const GeneralSettings& settings) const;
    // Checks and stores the five values; no question is asked. A password that does not encrypt
    // refuses the whole save (logged), and so does a store lock not had in time (the busy
    // text); both are errors without a column. Nothing is stored on a refusal.
    bool Save(uint32_t id, const GeneralSettings& settings, const Forms::Ask& ask, Forms::Refusal& refusal);

private:
    CCache& m_store;
    Cipher m_encrypt;
    Cipher m_decrypt;
};
