// rivulo-service-kit --out DIR [--var NAME=VALUE]...
// Writes the companion web service's static site into DIR.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QTextStream>

#include "servicekit.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("rivulo-service-kit"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Writes the companion web service's static site (GBK pages and pictures) into a folder "
      "that any static web server can host as its document root."));
  parser.addHelpOption();
  const QCommandLineOption out(QStringList{QStringLiteral("out")},
                               QStringLiteral("The folder to write the site into."),
                               QStringLiteral("DIR"));
  const QCommandLineOption var(QStringList{QStringLiteral("var")},
                               QStringLiteral("Sets a page variable, for example "
                                              "primary=http://soft.example.com (repeatable)."),
                               QStringLiteral("NAME=VALUE"));
  parser.addOption(out);
  parser.addOption(var);
  parser.process(app);

  QTextStream err(stderr);
  if (!parser.isSet(out) || parser.value(out).trimmed().isEmpty()) {
    err << "rivulo-service-kit: --out DIR is required\n";
    return 2;
  }
  QMap<QString, QString> variables;
  for (const QString& pair : parser.values(var)) {
    const qsizetype equals = pair.indexOf(QLatin1Char('='));
    if (equals <= 0) {
      err << "rivulo-service-kit: --var wants NAME=VALUE, not \"" << pair << "\"\n";
      return 2;
    }
    variables.insert(pair.left(equals), pair.mid(equals + 1));
  }
  QString error;
  if (!GenerateServiceSite(parser.value(out), variables, &error)) {
    err << "rivulo-service-kit: " << error << "\n";
    return 1;
  }
  QTextStream(stdout) << "site written to " << QDir(parser.value(out)).absolutePath() << "\n";
  return 0;
}
