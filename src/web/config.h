// The settings file "rivulo.ini" of the application folder.
//
// Every address, domain and time limit that the program does not receive from
// the companion web service lives here, with a default, so that the program
// can be pointed at another service (the offline sandbox writes this file).
// Keys are "section/name"; Config::Defaults() lists every key the program
// reads, and docs/settings.md describes them.
#pragma once

#include <QMap>
#include <QString>
#include <chrono>

namespace rivulo {

class Config {
 public:
  // The defaults alone (no file).
  Config();
  // Reads "<folder>/rivulo.ini"; keys missing there keep their defaults.
  static Config Load(const QString& applicationFolder);

  QString Text(const QString& key) const;
  int Number(const QString& key) const;
  // A count that may pass the range of int (bytes, lines); 0 when the text
  // is no whole number.
  qint64 Bytes(const QString& key) const;
  std::chrono::milliseconds Millis(const QString& key) const;
  void Set(const QString& key, const QString& value);

  // Companion web service: "http://host[:port]" without a trailing "/".
  QString PrimaryHost() const { return Text(QStringLiteral("service/primary")); }
  QString MirrorHost() const { return Text(QStringLiteral("service/mirror")); }
  // The marketplace's item-page host of ItemPageAddress.
  QString ItemHost() const { return Text(QStringLiteral("web/item_host")); }
  // The short wait (WaitMode 2) and the long wait of every other fetch.
  std::chrono::milliseconds ShortWait() const { return Millis(QStringLiteral("web/short_wait_ms")); }
  std::chrono::milliseconds LongWait() const { return Millis(QStringLiteral("web/long_wait_ms")); }

  static const QMap<QString, QString>& Defaults();

  // Writes every key (defaults included) to `path`; used by the sandbox.
  bool Save(const QString& path) const;

 private:
  QMap<QString, QString> values_;
};

}  // namespace rivulo
