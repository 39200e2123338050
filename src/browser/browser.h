// The browser engine behind ResolveFinalAddress: a page that is never shown.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <memory>

#include "net/http.h"

namespace rivulo {
// A resolver over a hidden browser page; null when no browser engine can run
// (no GUI application object). The engine wants Qt::AA_ShareOpenGLContexts
// set before the application object is made; headless it runs on the
// offscreen platform (as root with QTWEBENGINE_DISABLE_SANDBOX=1).
//
// The engine verifies certificates against the system's authorities; with
// `caFile` (web/ca_file) a certificate it refuses is accepted when, and only
// when, its chain verifies against the certificates of that file for the
// page's host, as the program's own fetches trust them.
std::unique_ptr<FinalAddressResolver> MakeBrowserResolver();
std::unique_ptr<FinalAddressResolver> MakeBrowserResolverTrusting(const QString& caFile);

// Whether `chain` (the server's certificate first) verifies against the
// certificates of the PEM file `caFile` alone, for `host` (a name or an IP
// address). False for an empty chain or a file without certificates.
bool ChainTrustedBy(const QList<QSslCertificate>& chain, const QString& host,
                    const QString& caFile);
}  // namespace rivulo
