// The companion web service kit: turns the readable page sources of
// service/site/ into the static site that the program reads at start-up and
// during its actions. The site is plain files (GBK pages, JPEG pictures)
// that any static web server can host; a request's query is never looked at.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace servicekit {

// The kit's variables with their defaults (service/defaults.vars), before
// any override; a default may name other variables.
QMap<QString, QString> DefaultVariables();

// The defaults overridden by `overrides`, every "${name}" in the values
// expanded, and the derived variable "scrambledfolder" added. False with
// `error` for an unknown reference, a reference cycle or an unusable folder
// name (letters, digits, "_" and "-" only).
bool ResolveVariables(const QMap<QString, QString>& overrides, QMap<QString, QString>& out,
                      QString* error);

// One generated file: its path below the site root ("/" separators) and its
// bytes as served.
struct SiteFile {
  QString path;
  QByteArray bytes;
};

// Every file of the site, in a stable order. False with `error` naming the
// source and the problem (unknown variable, malformed pair line, a "#" that
// a variable put into a pair, a character GBK cannot hold, a page that lost
// its marker, a signing key that is not one).
//
// The site publishes the updater program as "upsoft.jpg". With
// `signingSecretKey` (an Ed25519 secret key, 64 bytes) it also publishes
// "upsoft.sig", the signed statement naming the program, the version of the
// variable "version" (which must then be a number) and the updater's digest
// (update/signature.h); without one the updater goes out unsigned, and the
// program refuses to start it.
bool BuildServiceSite(const QMap<QString, QString>& variables, QList<SiteFile>& out,
                      QString* error, const QByteArray& signingSecretKey = {});

// BuildServiceSite, written below `outDir` (created when missing; files of
// the same name are replaced, other files are left alone).
bool GenerateServiceSite(const QString& outDir, const QMap<QString, QString>& variables,
                         QString* error, const QByteArray& signingSecretKey = {});

// The updater program the site publishes: a script that only records that
// it ran (upsoft-ran.txt beside itself).
QByteArray UpdaterProgram();

}  // namespace servicekit

// The sandbox and the tests call it without the namespace.
using servicekit::GenerateServiceSite;
