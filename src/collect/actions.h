// Pieces the add action and the address import share.
#pragma once

#include <QString>
#include <QStringList>

namespace rivulo {

class AppContext;
class Ui;

void SetControlsEnabled(Ui& ui, const QStringList& controls, bool enabled);

// Appends the entry for (trimmed id, title), shows the new count in the
// count label and lets the window show it.
void AppendItem(AppContext& ctx, const QString& id, const QString& title);

// The application folder, the separator, year, month, day, hour and minute
// of the local clock without leading zeros, then ".csv".
QString DefaultCsvPath(const AppContext& ctx);

}  // namespace rivulo
