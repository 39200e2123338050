// The user's own App Key / App Secret pairs and their two files in the
// application folder: "ifapp.txt" ("1" when the own pairs are to be used,
// else "0") and "app.txt", one GBK line closed by CR LF holding the pairs as
// slot pairs, secret in slot 2k and key in slot 2k+1, then "app#" and the
// number of slots used: S0#0#K0#1#S1#2#K1#3#app#4#. The start-up reads them
// at the next start.
//
// "app.txt" holds App Secrets: it is written through a temporary file
// renamed into place, readable by its owner only.
#pragma once

#include <QString>
#include <array>

namespace rivulo {

inline const QString kOwnParametersSwitchFile = QStringLiteral("ifapp.txt");
inline const QString kOwnParametersFile = QStringLiteral("app.txt");
constexpr int kAppParameterRows = 10;

struct AppParameterRow {
  QString key;
  QString secret;
};

struct AppParameters {
  bool useOwn = false;
  std::array<AppParameterRow, kAppParameterRows> rows;

  // The files of `folder`: the switch is on when the first line of
  // "ifapp.txt", trimmed, is "1"; the rows are filled in order from the
  // pieces of the first line of "app.txt" until its "app" end marker or the
  // tenth row. Missing files leave the switch off and the rows empty.
  static AppParameters Load(const QString& folder);

  // The "app.txt" line: the rows whose key and secret are both filled, in
  // row order and numbered anew, each value through CleanText.
  QString Line() const;

  // Writes both files; false when one could not be written.
  bool Save(const QString& folder) const;
};

}  // namespace rivulo
