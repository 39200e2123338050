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
#include <QStringList>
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
  // Stores a value; a number out of its key's range (Ranges) is stored as
  // the nearest bound, and a text that is no number as the default, each
  // named in Adjusted().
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

  // The values a numeric key can take; every numeric key has one.
  struct Range {
    qint64 low = 0;
    qint64 high = 0;
  };
  static const QMap<QString, Range>& Ranges();
  // The numeric values that were not taken as written, one note per key
  // ("key=written→used"), to be named in the messages of a run.
  QStringList Adjusted() const;

  // Writes every key (defaults included) to `path`; used by the sandbox.
  bool Save(const QString& path) const;

 private:
  // `text` for `key` as it is stored, noting a value out of range.
  QString Bounded(const QString& key, const QString& text);

  QMap<QString, QString> values_;
  QMap<QString, QString> adjusted_;  // key → note
};

}  // namespace rivulo
