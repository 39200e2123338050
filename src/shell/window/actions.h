// The actions the main window's buttons start in the program.
#pragma once

#include "shell/startup.h"
#include "shell/window/main_window.h"

namespace rivulo {
// Fills the window's actions with the add, import, address export, export,
// CSV location and update actions and the watermark window (owned by it).
void WireProgramActions(TestOCX_new& window);
// What the window's load step hands the window: the skin file path goes to
// the caption bar and the borders.
StartupHooks ProgramStartupHooks(TestOCX_new& window);
// The window's load step: the start-up sequence with the program's hooks,
// its test item shown in the address box. False when the application is to
// close (the updater was started).
bool RunWindowStartup(TestOCX_new& window);

// Closes every window of the application, shown or hidden; closing the main
// window ends the application.
void CloseAllWindows();
}  // namespace rivulo
