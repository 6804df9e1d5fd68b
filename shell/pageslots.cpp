#include "shell/pageslots.h"

#include "badges/badgepage.h"
#include "devices/devicepage.h"
#include "rules/triggerpage.h"
#include "shell/lcpropertysheet.h"

void FillSheetSlots(CLCPropertySheet& sheet, const PageContext& context) {
    sheet.SetPage(kBadgesPageIndex, new CBadgePage(context));
    sheet.SetPage(kDevicesPageIndex, new CDevicePage(context));
    sheet.SetPage(kRulesPageIndex, new CTriggerPage(context));
}
