// Where a data pack lives: the CSV file, the picture folder beside it, the
// failure list, the per-item folders of description pictures and the names
// of picture files. Every name computed from outside input (titles, picture
// addresses, item ids) is made safe here, so that nothing the export writes
// can land outside the picture folder.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace rivulo {

// The name of the failure list in the picture folder.
inline const QString kFailureListName = QStringLiteral("未下载成功的商品网址.txt");

// The last part of a path or address: after the last "/", else the last "\",
// else the last ":", else the whole text. Without extension the part ends
// before its last "." (when it has one). "" for a blank path.
QString NameFromPath(const QString& path, bool withExtension);

// True when the file system knows the path (file or folder).
bool PathExists(const QString& path);

// Creates one folder level (its parent must exist); true when it exists
// afterwards.
bool MakeFolder(const QString& path);

// The folder of the CSV file: the path before its last native separator; the
// application folder when there is none (a drive root gives its first two
// characters, "C:").
QString CsvFolder(const QString& csvPath, const QString& applicationFolder);

// CsvFolder + the CSV file's name without extension.
QString PictureFolder(const QString& csvPath, const QString& applicationFolder);

// The name of an item's description-picture folder inside the picture folder:
// the short title without the characters no folder name may hold (a "?" left
// in the title, control characters) and without trailing dots and spaces
// (Windows drops them), a device name of Windows with a leading "_"; when nothing is left (a title of dots would
// name the picture folder itself or its parent), "宝贝" and the item id (its
// lower-case MD5 when the id is not plain digits).
QString TitleFolderName(const QString& shortTitle, const QString& itemId);

// The stem of a description picture's local file: the address's last part
// without extension, stripped of characters no file name may hold (path
// separators, ":*?"<>|", control characters). An address without a usable
// name, or with one longer than 80 characters, gives the lower-case MD5 of
// the address; a device name of Windows (CON, NUL, COM1...) gets a leading
// "_".
QString PictureFileStem(const QString& address);

// The names one export run gives to item folders and picture files, so that
// no two items share a folder and no two addresses share a file. Names are
// compared without regard to letter case, as Windows compares them.
class RunNames {
 public:
  // The failure list's name is taken from the start: no item folder gets it.
  RunNames();

  // The folder of an item: `name` (a TitleFolderName) while no other item
  // of the run has it; else the name, "_" and the item id (its MD5 when the
  // id is not at most 32 plain digits), made unique further when even that
  // is taken.
  QString ItemFolder(const QString& name, const QString& itemId);

  // The stem of a description picture's file in `folder`: PictureFileStem
  // of the address while no other address of the run with the same
  // extension (the picture kind it foretells) has it there; else the MD5 of
  // the address. With `paipai` a stem of the main pictures' form
  // ("{" 32 hexadecimal digits "}") is never given out, so that a
  // description picture cannot replace an item's main picture.
  QString PictureStem(const QString& folder, const QString& address, bool paipai);

 private:
  // Takes `name` in `space` for `owner`; false when another owner has it.
  bool Take(const QString& space, const QString& name, const QString& owner);

  QHash<QByteArray, QByteArray> owners_;  // digest of space + "\n" + lower-case name → of owner
};

}  // namespace rivulo
