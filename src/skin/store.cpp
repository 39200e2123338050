/*
 * Keeps one cached Skin per path and reads the file again only when its existence, size or
 * modification time differs from what was recorded, so repeated requests for an unchanged file
 * return the same Skin object. For falls back to the embedded default skin, loaded once, whenever
 * the path's skin has no caption.
 */
#include "skin/store.h"

#include <QFileInfo>

namespace rivulo {

SkinStore& SkinStore::Shared() {
  static SkinStore store;
  return store;
}

void SkinStore::SetLimits(const SkinLimits& limits) {
  limits_ = limits;
  // The cached skins were read under the old limits, so all are dropped and read again on the next
  // request.
  entries_.clear();
}

const SkinStore::Entry& SkinStore::Current(const QString& path) {
  const QFileInfo info(path);
  Entry& entry = entries_[path];
  const bool exists = !path.isEmpty() && info.isFile();
  const qint64 size = exists ? info.size() : -1;
  const QDateTime modified = exists ? info.lastModified() : QDateTime();
  // A missing file still gets a non-null, empty skin, so For can test it without a null check.
  if (!entry.skin || entry.exists != exists || entry.size != size || entry.modified != modified) {
    entry.exists = exists;
    entry.size = size;
    entry.modified = modified;
    auto skin = std::make_shared<Skin>();
    if (exists) *skin = ReadSkinFile(path, limits_);
    entry.skin = std::move(skin);
  }
  return entry;
}

std::shared_ptr<const Skin> SkinStore::Default() {
  if (!default_) default_ = std::make_shared<const Skin>(ReadSkinFile(kDefaultSkinResource));
  return default_;
}

bool SkinStore::UsesFile(const QString& path) { return Current(path).skin->HasCaption(); }

std::shared_ptr<const Skin> SkinStore::For(const QString& path) {
  const Entry& entry = Current(path);
  return entry.skin->HasCaption() ? entry.skin : Default();
}

}  // namespace rivulo
