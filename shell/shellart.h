#pragma once
// The shell's artwork (shell.qrc) is registered before the first widget of the shell needs it.
void RegisterShellArt();
