// A pause with the window alive: a local event loop until a single-shot
// timer fires, so the pause costs no processor time and the window keeps
// handling events (a click on close included).
#pragma once

#include <chrono>

namespace rivulo {

void PauseFor(std::chrono::milliseconds duration);

}  // namespace rivulo
