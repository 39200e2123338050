// rivulo-service-kit [--new-signing-key FILE] [--out DIR [--var NAME=VALUE]...
//                    [--signing-key FILE]]
// Writes the companion web service's static site into DIR, the updater's
// statement (program, version, digest) signed with the key of FILE; makes a
// signing key pair.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QTextStream>

#include "servicekit.h"
#include "text/text.h"
#include "update/signature.h"
#include "update/update.h"

namespace {

// The secret key in base64 on one line, readable by its owner only. An
// existing file is never replaced: it may be the only copy of a key whose
// public half programs already hold.
bool WriteNewKey(const QString& path, const rivulo::SigningKeys& keys, QString* error) {
  // Checked before the save file is opened, because committing a QSaveFile replaces a file already
  // at the path.
  if (QFile::exists(path)) {
    *error = QStringLiteral("\"%1\" exists; a signing key is never overwritten").arg(path);
    return false;
  }
  // The bytes go to a temporary file that becomes the key file only at commit. A failure at any
  // step skips the commit, so nothing appears at the path, and every failure gets the same
  // message.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(keys.secretKey.toBase64() + '\n') < 0 || !file.commit()) {
    *error = QStringLiteral("cannot write \"%1\"").arg(path);
    return false;
  }
  return true;
}

// Reads at most 4096 bytes. An empty decoding, from an empty file or text that is not base64, is
// refused here. The key's length is not checked here; BuildServiceSite refuses a key that is not
// one.
bool ReadKey(const QString& path, QByteArray& key, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read the signing key \"%1\"").arg(path);
    return false;
  }
  key = rivulo::FromBase64Text(file.read(4096));
  if (key.isEmpty()) {
    *error = QStringLiteral("\"%1\" holds no base64 signing key").arg(path);
    return false;
  }
  return true;
}

// The --var pairs; false, with the pair named on `err`, for one without a
// name before its "=".
bool ReadVariables(const QStringList& pairs, QMap<QString, QString>& variables, QTextStream& err) {
  // The first "=" splits the pair. "a=b=c" gives name "a" and value "b=c", and "x=" sets x to "".
  // A later pair with the same name replaces the earlier one.
  for (const QString& pair : pairs) {
    const qsizetype equals = pair.indexOf(QLatin1Char('='));
    // Catches both -1, where there is no "=", and 0, where the name is empty.
    if (equals <= 0) {
      err << "rivulo-service-kit: --var wants NAME=VALUE, not \"" << pair << "\"\n";
      return false;
    }
    variables.insert(pair.left(equals), pair.mid(equals + 1));
  }
  return true;
}

// Whether and as which version the published updater is signed.
void PrintSigning(const QMap<QString, QString>& variables, const QByteArray& secretKey) {
  // When the variables do not resolve, no signing line is printed at all.
  QMap<QString, QString> resolved;
  QString error;
  if (secretKey.isEmpty())
    QTextStream(stdout) << "the updater is published unsigned: programs refuse to start it\n";
  else if (servicekit::ResolveVariables(variables, resolved, &error))
    QTextStream(stdout) << "the updater is signed as version "
                        << rivulo::VersionText(rivulo::NumberValue(
                               resolved.value(QStringLiteral("version")).trimmed()))
                        << " of " << rivulo::kUpdaterProgramName << "\n";
}

}  // namespace

// Exit codes: 2 for a usage error, 1 for a key or site that could not be read or written, 0 on
// success.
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
  const QCommandLineOption signingKey(
      QStringList{QStringLiteral("signing-key")},
      QStringLiteral("Signs the published updater (upsoft.sig) with the secret key of FILE."),
      QStringLiteral("FILE"));
  const QCommandLineOption newSigningKey(
      QStringList{QStringLiteral("new-signing-key")},
      QStringLiteral("Makes a signing key pair: the secret key goes to FILE (never overwritten), "
                     "the public key for rivulo.ini is printed. With --out the site is signed "
                     "with it."),
      QStringLiteral("FILE"));
  parser.addOption(out);
  parser.addOption(var);
  parser.addOption(signingKey);
  parser.addOption(newSigningKey);
  parser.process(app);

  QTextStream err(stderr);
  QString error;
  QByteArray secretKey;
  // Checked before any key is made, so a refused call leaves no new key file behind.
  if (parser.isSet(signingKey) && parser.isSet(newSigningKey)) {
    err << "rivulo-service-kit: give --signing-key or --new-signing-key, not both\n";
    return 2;
  }
  if (parser.isSet(newSigningKey)) {
    const rivulo::SigningKeys keys = rivulo::NewSigningKeys();
    // An empty secret key counts as failure; with no error text set, it is reported as "no key".
    if (keys.secretKey.isEmpty() || !WriteNewKey(parser.value(newSigningKey), keys, &error)) {
      err << "rivulo-service-kit: " << (error.isEmpty() ? QStringLiteral("no key") : error) << "\n";
      return 1;
    }
    // Printed as an ini section and key, ready to paste into rivulo.ini. Without --out the run
    // ends here with 0.
    QTextStream(stdout) << "[update]\npublic_key=" << keys.publicKey.toBase64() << "\n";
    if (!parser.isSet(out)) return 0;
    secretKey = keys.secretKey;
  }
  // The two key options exclude each other, so a newly made key is never replaced by one read from
  // a file.
  if (parser.isSet(signingKey) && !ReadKey(parser.value(signingKey), secretKey, &error)) {
    err << "rivulo-service-kit: " << error << "\n";
    return 1;
  }
  // Checked only after the key work, so --new-signing-key alone has already ended with 0. A DIR of
  // blanks only is refused as missing.
  if (!parser.isSet(out) || parser.value(out).trimmed().isEmpty()) {
    err << "rivulo-service-kit: --out DIR is required\n";
    return 2;
  }
  QMap<QString, QString> variables;
  if (!ReadVariables(parser.values(var), variables, err)) return 2;
  // An empty secretKey publishes the updater unsigned.
  if (!GenerateServiceSite(parser.value(out), variables, &error, secretKey)) {
    err << "rivulo-service-kit: " << error << "\n";
    return 1;
  }
  QTextStream(stdout) << "site written to " << QDir(parser.value(out)).absolutePath() << "\n";
  // Runs after the site is written, with the same variables and key.
  PrintSigning(variables, secretKey);
  return 0;
}
