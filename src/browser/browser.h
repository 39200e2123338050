// The browser engine behind ResolveFinalAddress: a page that is never shown.
#pragma once

#include <memory>

#include "web/http.h"

namespace rivulo {
// A resolver over a hidden browser page; null when no browser engine can run
// (no GUI application object). The engine wants Qt::AA_ShareOpenGLContexts
// set before the application object is made; headless it runs on the
// offscreen platform (as root with QTWEBENGINE_DISABLE_SANDBOX=1).
std::unique_ptr<FinalAddressResolver> MakeBrowserResolver();
}  // namespace rivulo
