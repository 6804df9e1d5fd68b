#pragma once
// The login of the start page without its window: the chosen user's password against the one
// stored (encrypted) in the "System" record; a good login records the current user.
#include <functional>
#include <string>

class CCache;

class CStartForm {
public:
    using Decrypt = std::function<std::string(const std::string&)>;
    // decrypt: the password utility (a test seam).
    explicit CStartForm(CCache& store, Decrypt decrypt = {});

    struct Result {
        bool ok = false;
        int textId = 0;              // the message to show when refused
        bool focusPassword = false;  // the password field takes the focus
    };
    // Checks the typed password (case-sensitive, whole text) against the user's stored one:
    // "AdminPassword" for exactly "Admin", "UserPassword" for anyone else. No user: "Wrong
    // user"; a mismatch: "Wrong password". A stored password that does not decrypt is refused
    // too (an empty typed password must not pass it). On success "CurrentUser" = the user.
    // A store lock not had in time refuses with the busy text and changes nothing.
    Result Login(const std::string& user, const std::string& password);
    // The System record's "CurrentUser".
    std::string CurrentUser() const;
    // Whether "CurrentUser" is "Admin" in any letter case.

private:
    CCache& m_store;
    Decrypt m_decrypt;
};
