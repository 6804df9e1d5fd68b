#pragma once
// The login of the start page without its window: the chosen user's password against the one
// stored (encrypted) in the "System" record; a good login records the current user.
#include <cstdint>
#include <functional>
#include <string>

#include "core/form.h"

class CCache;

// The login form's row: the chosen user and the typed password (in clear text).
struct LoginRow {
    std::string user;
    std::string password;
};

class CStartForm {
public:
    using Decrypt = std::function<std::string(const std::string&)>;
    // The refusal's column: the field the page puts the focus on.
    static constexpr int kPasswordColumn = 1;

    // decrypt: the password utility (a test seam).
    explicit CStartForm(CCache& store, Decrypt decrypt = {});

    // The record's "CurrentUser" (id: the System record); the password reads empty.
    LoginRow Load(uint32_t id) const;
    // No user chosen: "Wrong user".
    Forms::Refusal Check(const LoginRow& row) const;
    // Logs in: the typed password (case-sensitive, whole text) against the user's stored one,
    // "AdminPassword" for exactly "Admin", "UserPassword" for anyone else; on success the
    // record's "CurrentUser" = the user. A mismatch, or a stored password that does not decrypt
    // (an empty typed password must not pass it), is "Wrong password" on the password column.
    // A store lock not had in time refuses with the busy text and changes nothing. No question
    // is asked.
    bool Save(uint32_t id, const LoginRow& row, const Forms::Ask& ask, Forms::Refusal& refusal);

private:
    CCache& m_store;
    Decrypt m_decrypt;
};
