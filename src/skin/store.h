// Where the frame gets its skin: the file at a path, read when the path is
// first asked for and again whenever the file changes (its size or time of
// change), shared by the caption bar and the three borders. A path whose
// file is missing or draws no caption gives the program's own skin, so the
// window always has a caption to move it by and buttons to close it.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>

#include "skin/skinfile.h"

namespace rivulo {

// The program's own skin, a resource of the window library.
inline const QString kDefaultSkinResource = QStringLiteral(":/skin/default.jss");

class SkinStore {
 public:
  // The one store of the process.
  static SkinStore& Shared();

  void SetLimits(const SkinLimits& limits);

  // The skin to draw for `path` (see above). Never null.
  std::shared_ptr<const Skin> For(const QString& path);
  // The program's own skin; empty when the resource is not linked in.
  std::shared_ptr<const Skin> Default();
  // True when For(path) gives the file's own skin.
  bool UsesFile(const QString& path);

 private:
  struct Entry {
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    std::shared_ptr<const Skin> skin;
  };
  const Entry& Current(const QString& path);

  SkinLimits limits_;
  QHash<QString, Entry> entries_;
  std::shared_ptr<const Skin> default_;
};

}  // namespace rivulo
