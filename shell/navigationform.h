#pragma once
// The navigation panel's rules without its window: which page a button may open for the
// logged-in user, which page a login opens, and the last page chosen, kept as [General]
// "LastPage" in the program's ini file.
#include <string>

class CCache;

class CNavigationForm {
public:
    // iniFile: the program's ini file ("Vava Programmer.ini" in the current directory).
    CNavigationForm(CCache& store, std::string iniFile);

    // Devices and Advanced are the administrator's.
    static bool IsAdminPage(int page);
    // Whether a page button is enabled in the login state.
    bool IsButtonEnabled(int page, bool loggedIn) const;
    // Whether the current user may open the page (else Badges opens instead).
    bool MayOpen(int page) const;
    // The page a login opens: Pagers while the store holds no device, else the one "LastPage"
    // names (0 and 4 Rules, 1 Badges, 2 Pagers, 3 Devices, 5 Advanced, any other Devices).
    int PageAfterLogin() const;
    // Records the page as the last one chosen.
    void SetLastPage(int page);
    int GetLastPage() const;

private:
    CCache& m_store;
    std::string m_iniFile;
};
