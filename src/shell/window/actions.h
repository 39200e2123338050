// The actions the main window's buttons start in the program.
#pragma once

#include "shell/startup.h"
#include "shell/window/main_window.h"

namespace rivulo {
// Fills `actions` with the add, import, address export, export and CSV
// location actions and the watermark window. Buttons whose action belongs
// to a window not built yet (own-shop query and category import, update and
// App parameter windows) keep an empty entry and do nothing.
void WireProgramActions(MainWindowActions& actions);
// What the window's load step hands the window: the skin file path goes to
// the caption bar and the borders.
StartupHooks ProgramStartupHooks(TestOCX_new& window);
}  // namespace rivulo
