#include "shell/navigationform.h"

#include "controls/pagecontext.h"
#include "controls/pageinterfaces.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/profile.h"
#include "core/records.h"
#include "shell/startform.h"

namespace {
constexpr char kSection[] = "General";
constexpr char kLastPage[] = "LastPage";
}  // namespace

CNavigationForm::CNavigationForm(CCache& store, std::string iniFile)
    : m_store(store), m_iniFile(std::move(iniFile)) {}

bool CNavigationForm::IsAdminPage(int page) {
    return page == kDevicesPageIndex || page == kSettingsPageIndex;
}

bool CNavigationForm::IsButtonEnabled(int page, bool loggedIn) const {
    if (!loggedIn) return false;
    return !IsAdminPage(page) || Controls::IsAdmin(m_store);
}

bool CNavigationForm::MayOpen(int page) const {
    return !IsAdminPage(page) || Controls::IsAdmin(m_store);
}

int CNavigationForm::PageAfterLogin() const {
    CDWordArray devices;
    m_store.GetIdsOfType(Ravik2::RecordType::NGDevice, devices);
    if (devices.empty()) return kPagersPageIndex;
    switch (GetLastPage()) {
        case 0:
        case kRulesPageIndex:
            return kRulesPageIndex;
        case kBadgesPageIndex:
            return kBadgesPageIndex;
        case kPagersPageIndex:
            return kPagersPageIndex;
        case kSettingsPageIndex:
            return kSettingsPageIndex;
        default:
            return kDevicesPageIndex;
    }
}

void CNavigationForm::SetLastPage(int page) {
    if (!Ravik2::WriteProfileInt(kSection, kLastPage, page, m_iniFile))
        Ravik2::Trace("CNavigationDlg -- fail to write %s", m_iniFile.c_str());
}

int CNavigationForm::GetLastPage() const {
    return Ravik2::GetProfileInt(kSection, kLastPage, 0, m_iniFile);
}
