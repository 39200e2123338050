// The browser engine behind ResolveFinalAddress: a page that is never shown.
#pragma once

#include <memory>

#include "web/http.h"

namespace rivulo {
// A resolver over a hidden browser page; null when no browser engine can run
// (no GUI application object).
std::unique_ptr<FinalAddressResolver> MakeBrowserResolver();
}  // namespace rivulo
