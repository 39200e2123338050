// Pieces the add action and the address import share.
#pragma once

#include <QString>

namespace rivulo {

class AppContext;

// Appends the entry for (trimmed id, title) and lets the window show it.
void AppendItem(AppContext& ctx, const QString& id, const QString& title);

}  // namespace rivulo
