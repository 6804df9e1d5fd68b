#pragma once
// Fills the main sheet's slots with the pages that live outside the shell: Badges (slot 1),
// Pagers (slot 2), Devices (slot 3) and Rules (slot 4), each over the context given. The
// program's context makes the rule tables' badge and pager choosers with MakeProgramChooser.
// The program calls it when its sheet is made; tests call it to run the program's own wiring.
#include <memory>

#include "controls/pagecontext.h"
#include "controls/propertypage.h"

class CLCPropertySheet;

void FillSheetSlots(CLCPropertySheet& sheet, const PageContext& context);

// The program's choosers: the badges or pagers page in choosing mode over the context of the
// table that opens it.
std::unique_ptr<CPropertyPage> MakeProgramChooser(ChooserKind kind, const PageContext& context);
