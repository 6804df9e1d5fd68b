#pragma once
// The five global settings of the "System" record without their page: the two login
// passwords (stored encrypted) and the three switches.
#include <functional>
#include <string>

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

    // The stored values, passwords decrypted; missing keys read empty and 0.
    GeneralSettings Load() const;

    enum class Field { None, AdminPassword, UserPassword };
    struct Refusal {
        int textId = 0;  // 0: saved
        Field field = Field::None;
    };
    // Checks and stores the five values. An empty administrator password, else an empty user
    // password, is refused with its text and field; a password that does not encrypt refuses
    // the whole save (logged), and so does a store lock not had in time (the busy text).
    // Nothing is stored on a refusal.
    Refusal Save(const GeneralSettings& settings);

private:
    CCache& m_store;
    Cipher m_encrypt;
    Cipher m_decrypt;
};
