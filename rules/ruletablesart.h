#pragma once
// The rule tables' artwork (ruletables.qrc) is registered before the first row button needs it.
void RegisterRuleTablesArt();
