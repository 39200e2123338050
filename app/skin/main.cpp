// rivulo-skin: the designer's tool for skin files.
//
//   rivulo-skin pack FOLDER FILE     a folder of PNG pictures and numbers.txt
//                                    into a skin file
//   rivulo-skin unpack FILE FOLDER   a skin file into such a folder
//   rivulo-skin default FILE         the program's own skin, a starting point
//   rivulo-skin icon SIZE FILE       the program's icon as a PNG picture, or as
//                                    a Windows icon when FILE ends in ".ico"
//
// Exit status 0 on success, 1 when the work fails (with a message), 2 for
// wrong arguments.
#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>

#include "skin/draw.h"
#include "skin/folder.h"
#include "skin/icon.h"
#include "skin/skinfile.h"

using namespace rivulo;

namespace {

int Fail(const QString& message) {
  QTextStream(stderr) << "rivulo-skin: " << message << Qt::endl;
  return 1;
}

int Usage() {
  QTextStream(stderr) << "usage: rivulo-skin pack FOLDER FILE\n"
                         "       rivulo-skin unpack FILE FOLDER\n"
                         "       rivulo-skin default FILE\n"
                         "       rivulo-skin icon SIZE FILE"
                      << Qt::endl;
  return 2;
}

int Write(const Skin& skin, const QString& path) {
  const QByteArray bytes = WriteSkin(skin);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return Fail(path + QStringLiteral(": cannot be written"));
  return 0;
}

void Report(const QString& problem) {
  if (!problem.isEmpty()) QTextStream(stderr) << "rivulo-skin: " << problem << Qt::endl;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Pictures are drawn and read in memory: no display is needed.
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 2 && args.at(0) == QLatin1String("default"))
    return Write(DrawSkin(DefaultSkinPalette()), args.at(1));
  if (args.size() != 3) return Usage();
  if (args.at(0) == QLatin1String("icon")) {
    bool ok = false;
    const int size = args.at(1).toInt(&ok);
    if (!ok || size < 1 || size > 1024) return Usage();
    QSaveFile file(args.at(2));
    const char* format =
        args.at(2).endsWith(QLatin1String(".ico"), Qt::CaseInsensitive) ? "ICO" : "PNG";
    if (!file.open(QIODevice::WriteOnly) || !DrawAppIcon(size).save(&file, format) ||
        !file.commit())
      return Fail(args.at(2) + QStringLiteral(": cannot be written"));
    return 0;
  }

  if (args.at(0) == QLatin1String("pack")) {
    Skin skin;
    QString error;
    if (!ReadSkinFolder(args.at(1), skin, &error)) return Fail(error);
    if (skin.IsEmpty()) return Fail(args.at(1) + QStringLiteral(": no pictures and no numbers"));
    for (const QString& name : skin::PictureNames())
      if (!skin.pictures.contains(name))
        QTextStream(stderr) << "rivulo-skin: note: no " << name << ".png" << Qt::endl;
    return Write(skin, args.at(2));
  }
  if (args.at(0) == QLatin1String("unpack")) {
    QString problem;
    const Skin skin = ReadSkinFile(args.at(1), SkinLimits(), &problem);
    Report(problem);
    if (skin.IsEmpty()) return Fail(args.at(1) + QStringLiteral(": no entries read"));
    QString error;
    if (!WriteSkinFolder(skin, args.at(2), &error)) return Fail(error);
    return 0;
  }
  return Usage();
}
