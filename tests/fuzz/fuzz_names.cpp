// Names made from outside text (titles, item ids, picture addresses) stay
// inside their folder: never empty, ".", "..", a path, a drive or a device,
// and two addresses never share a picture name in one folder.
#include <QDir>
#include <QRegularExpression>

#include "export/adjust.h"
#include "export/paths.h"
#include "files/files.h"
#include "fuzz.h"

namespace {

// Fails the run unless the name is a single usable path component: not empty, "." or "..", free of
// control characters and of the characters that separate folders or name drives, at most 255
// bytes, and one level deep once joined to a folder.
void CheckInside(const QString& name) {
  fuzz::Check(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."),
              "a name is a name");
  // Code points below 32 are control characters; the listed ones cover both folder separators, the
  // drive colon and the wildcard and redirection characters.
  for (const QChar c : name)
    fuzz::Check(c.unicode() >= 32 && !QStringLiteral("\\/:*?\"<>|").contains(c),
                "no separator, drive or forbidden character");
  // The bound is in UTF-8 bytes, not characters: 100 CJK characters take 300 bytes and fail.
  fuzz::Check(name.toUtf8().size() <= 255, "a name fits a file system");
  const QString folder = QStringLiteral("/pack/shop");
  // cleanPath folds "." and ".." parts, so a name that climbs out of the folder or names a
  // subfolder ends up with a different prefix or an extra "/".
  const QString path = QDir::cleanPath(rivulo::JoinPath(folder, name));
  fuzz::Check(path.startsWith(folder + QLatin1Char('/')) &&
                  !path.mid(folder.size() + 1).contains(QLatin1Char('/')),
              "the path stays one level inside the folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QStringList p = fuzz::Parts(data, size, 4);
  const rivulo::CleanedTitle title = rivulo::TitleCleanUp(p.at(0));
  const QString folder = rivulo::TitleFolderName(title.shortTitle, p.at(1));
  CheckInside(folder);

  // One RunNames makes both item folders and every picture stem below.
  rivulo::RunNames names;
  const QString first = names.ItemFolder(folder, p.at(1));
  // The two ids differ only by a trailing "x", and names are compared lowercased, so two names
  // that differ only in case count as a clash.
  const QString second = names.ItemFolder(folder, p.at(1) + QLatin1Char('x'));
  CheckInside(first);
  CheckInside(second);
  fuzz::Check(first.toLower() != second.toLower(), "two items, two folders");
  fuzz::Check(first.toLower() != rivulo::kFailureListName.toLower(), "no folder takes the failure list");

  for (const bool paipai : {false, true}) {
    const QString a = names.PictureStem(QStringLiteral("f"), p.at(2), paipai);
    const QString b = names.PictureStem(QStringLiteral("f"), p.at(3), paipai);
    CheckInside(a);
    CheckInside(b);
    // Asking again for the same address must give the same stem.
    fuzz::Check(a == names.PictureStem(QStringLiteral("f"), p.at(2), paipai), "one address, one name");
    // The stored name is the stem and the kind the extension foretells.
    const auto kind = [](const QString& address) {
      const QString name = rivulo::NameFromPath(address, true);
      QString ext = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1).toLower() : QString();
      return ext == QLatin1String("jpeg") ? QStringLiteral("jpg") : ext;
    };
    // Distinct stems are demanded only for distinct addresses of one kind; with different kinds
    // the extension alone can keep the stored files apart.
    if (p.at(2) != p.at(3) && kind(p.at(2)) == kind(p.at(3)))
      fuzz::Check(a.toLower() != b.toLower(), "two addresses, two names");
    static const QRegularExpression kMainPictureForm(QStringLiteral("^\\{[0-9a-fA-F]{32}\\}$"));
    if (paipai)
      fuzz::Check(!kMainPictureForm.match(a).hasMatch() && !kMainPictureForm.match(b).hasMatch(),
                  "no description picture in the main pictures' form");
  }
  // Both flag values run on any input; the results are not checked.
  rivulo::NameFromPath(p.at(2), true);
  rivulo::NameFromPath(p.at(2), false);
  return 0;
}
