// Checks of the folders a program is pointed at before it writes anything.
#pragma once

#include <QString>

namespace rivulo {

// False with a one-line `error` when `folder` is not an existing folder the
// program can write into; `role` names it in the error ("CSV folder").
// Leaves nothing behind.
bool CheckWritableFolder(const QString& folder, const QString& role, QString* error);
inline bool CheckApplicationFolder(const QString& folder, QString* error) {
  return CheckWritableFolder(folder, QStringLiteral("application folder"), error);
}

}  // namespace rivulo
