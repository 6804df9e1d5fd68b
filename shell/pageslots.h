#pragma once
// Fills the main sheet's slots with the pages that live outside the shell: Badges (slot 1),
// Pagers (slot 2), Devices (slot 3) and Rules (slot 4), each over the context given, and
// registers the badge and pager choosers of the rule tables (their pages in choosing mode over
// the context a table gives).
// The program calls it when its sheet is made; tests call it to run the program's own wiring.
#include "controls/pagecontext.h"

class CLCPropertySheet;

void FillSheetSlots(CLCPropertySheet& sheet, const PageContext& context);
