// The navigation rules without the sheet: which pages the logged-in user may open, and the page
// a login opens while the store knows no device.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "controls/pageinterfaces.h"
#include "core/cache.h"
#include "shell/navigationform.h"
#include "shell_fixture.h"
#include "support/store_builder.h"

namespace shelltest {
namespace {

TEST(NavigationForm, ThePagesAUserMayOpenAndTheLoginPageOfAStoreWithoutDevices) {
    struct Case {
        const char* user;
        const char* lastPage;  // nullptr: no ini file
        bool admin;
    };
    const Case cases[] = {
        {"Admin", "3", true}, {"admin", "5", true}, {"ADMIN", nullptr, true},
        {"User", "3", false}, {"", "0", false},     {"Administrator", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        QTemporaryDir folder;
        const std::string ini = folder.filePath("Vava Programmer.ini").toStdString();
        CCache store;
        testsupport::CStoreBuilder(store).System(c.user);
        if (c.lastPage) WriteBytes(ini, std::string("[General]\r\nLastPage=") + c.lastPage + "\r\n");
        const CNavigationForm form(store, ini);
        for (int page = 0; page < kPageCount; ++page)
            EXPECT_EQ(form.MayOpen(page), c.admin || !CNavigationForm::IsAdminPage(page)) << page;
        EXPECT_EQ(form.PageAfterLogin(), kPagersPageIndex);
    }
}

}  // namespace
}  // namespace shelltest
