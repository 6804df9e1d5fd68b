#include "shell/pageslots.h"

#include "badges/badgepage.h"
#include "badges/pagerpage.h"
#include "devices/devicepage.h"
#include "rules/triggerpage.h"
#include "shell/lcpropertysheet.h"

namespace {

// A chooser: the page of type Page over the rule table's context, in choosing mode.
template <class Page>
std::unique_ptr<CPropertyPage> MakeChoosingPage(const PageContext& context) {
    auto page = std::make_unique<Page>(context);
    page->SetChoosing(true);
    return page;
}

}  // namespace

void FillSheetSlots(CLCPropertySheet& sheet, const PageContext& context) {
    sheet.SetPage(kBadgesPageIndex, new CBadgePage(context));
    sheet.SetPage(kPagersPageIndex, new CPagerPage(context));
    sheet.SetPage(kDevicesPageIndex, new CDevicePage(context));
    sheet.SetPage(kRulesPageIndex, new CTriggerPage(context));
}

std::unique_ptr<CPropertyPage> MakeProgramChooser(ChooserKind kind, const PageContext& context) {
    if (kind == ChooserKind::Badges) return MakeChoosingPage<CBadgePage>(context);
    return MakeChoosingPage<CPagerPage>(context);
}
