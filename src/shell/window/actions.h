// The actions the main window's buttons start in the program.
#pragma once

#include "shell/window/main_window.h"

namespace rivulo {
// Fills `actions` with the add, import, address export, export, CSV
// location and update actions. Buttons whose action belongs to a window not
// built yet (the watermark window) keep an empty entry and do nothing.
void WireProgramActions(MainWindowActions& actions);

// Closes every window of the application, shown or hidden; closing the main
// window ends the application.
void CloseAllWindows();
}  // namespace rivulo
