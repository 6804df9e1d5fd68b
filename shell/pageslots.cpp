#include "shell/pageslots.h"

#include "badges/badgepage.h"
#include "badges/pagerpage.h"
#include "devices/devicepage.h"
#include "rules/triggerpage.h"
#include "shell/lcpropertysheet.h"

namespace {

// A chooser factory: the page of type Page over the rule table's store and manager with the
// program's prompter, in choosing mode.
template <class Page>
ChooserFactory Chooser(Controls::IShellPrompter& prompter) {
    return [&prompter](CCache& store, RavikNG::CReaderManager& manager) -> std::unique_ptr<CPropertyPage> {
        auto page = std::make_unique<Page>(PageContext{store, manager, prompter});
        page->SetChoosing(true);
        return page;
    };
}

}  // namespace

void FillSheetSlots(CLCPropertySheet& sheet, const PageContext& context) {
    sheet.SetPage(kBadgesPageIndex, new CBadgePage(context));
    sheet.SetPage(kPagersPageIndex, new CPagerPage(context));
    RegisterChooser(ChooserKind::Badges, Chooser<CBadgePage>(context.prompter));
    RegisterChooser(ChooserKind::Pagers, Chooser<CPagerPage>(context.prompter));
    sheet.SetPage(kDevicesPageIndex, new CDevicePage(context));
    sheet.SetPage(kRulesPageIndex, new CTriggerPage(context.store, context.manager, context.prompter));
}
