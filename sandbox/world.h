// The whole offline world for one catalog: every host the program talks to,
// each a LoopbackServer on its own port of 127.0.0.1.
//
//   primary, mirror  the companion web service: the generated service kit,
//                    served from a temporary folder the world owns
//   gateway          the open-platform REST gateway ("/router/rest")
//   items            item pages "/item.htm?id=N"
//   shop:NICK        one host per shop: list and category pages
//   picspace         the marketplace's picture space ("/imgextra/...")
//   foreign          a picture host outside it ("/photos/...")
//   search           the marketplace's search by seller ("/search?nick=")
//   shortlink        short links "/h.CODE" answered by a redirect
//   shortpage        the same short links answered by a page script
//
// Start() binds them all, loads the catalog with the real addresses as its
// ${variables}, makes a signing key pair for the updater, generates the kit
// with its variables (the updater signed) and starts serving; WriteIni()
// points an application folder at the world, the public key included.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <vector>

#include "catalog.h"
#include "config/config.h"
#include "server.h"

class QTemporaryDir;

namespace sandbox {

class Gateway;
class TlsAuthority;

struct WorldOptions {
  QString catalogPath;     // the catalog file, or
  QByteArray catalogJson;  // the catalog text when no path is given
  // Added to every answer of every host.
  std::chrono::milliseconds latency{0};
  // Faults "HOST/PREFIX:kind=value[,kind=value];..." (ParseWorldFaults).
  QString faults;
  // Service kit variables that replace the kit's defaults, the world's own
  // and those of the catalog's "kit_variables" object.
  QMap<QString, QString> kitVariables;
  // Every host serves https with a certificate authority made at start
  // (CaPem); every address the world hands out is https.
  bool tls = false;
};

// A fault for the routes of one host, or of every host ("*").
struct HostFault {
  QString host;
  std::string prefix;
  Fault fault;
};

// Parses "HOST/PREFIX:kind=value[,kind=value]" specifications separated by
// ";". HOST is a host name of the world (see above) or "*"; PREFIX is the
// start of the request path after the "/" that ends HOST, so
// "gateway/router/rest:error-every=3" and "*/:delay=50" (every route of
// every host). Kinds are those of ParseFaults: delay (ms), drop (1),
// truncate (bytes), endless (1), error-every (n), fail-rate (a share) with
// seed (n), by-query (1). False with `error` on a malformed text.
bool ParseWorldFaults(const QString& spec, QList<HostFault>& out, QString* error);

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // False with `error` naming the problem (unreadable or invalid catalog, a
  // malformed fault, a kit that cannot be generated, a port that cannot be
  // bound); nothing is left running then.
  bool Start(const WorldOptions& options, QString* error);
  void Stop();

  // The settings that make the program use this world: service hosts, item
  // host, placeholder host; `overrides` (such as short waits for tests)
  // win over them.
  rivulo::Config Settings(const QMap<QString, QString>& overrides = {}) const;
  // Writes Settings(overrides) as "<appDir>/rivulo.ini"; with TLS the
  // authority's certificate goes beside it as "sandbox-ca.pem", which
  // web/ca_file names. Nothing else is written into appDir.
  bool WriteIni(const QString& appDir, QString* error = nullptr,
                const QMap<QString, QString>& overrides = {}) const;

  // Host names as in the header comment; null for an unknown name.
  LoopbackServer* Server(const QString& name) const;
  QStringList ServerNames() const;
  LoopbackServer& Primary() const { return *Server(QStringLiteral("primary")); }
  LoopbackServer& Mirror() const { return *Server(QStringLiteral("mirror")); }
  LoopbackServer& GatewayHost() const { return *Server(QStringLiteral("gateway")); }
  LoopbackServer& Items() const { return *Server(QStringLiteral("items")); }
  LoopbackServer& PictureSpace() const { return *Server(QStringLiteral("picspace")); }
  LoopbackServer& Foreign() const { return *Server(QStringLiteral("foreign")); }
  LoopbackServer& Search() const { return *Server(QStringLiteral("search")); }
  LoopbackServer* Shop(const QString& nick) const { return Server(QStringLiteral("shop:") + nick); }

  // The root address "http://127.0.0.1:PORT" of a shop; "" for an unknown nick.
  QString ShopRoot(const QString& nick) const;
  // The item page address of the settings' test item (slot 7).
  QString TestItemAddress() const { return testItem_; }

  const Catalog& catalog() const { return catalog_; }
  Gateway& gateway() const { return *gateway_; }
  // The catalog variables and the kit variables in force.
  const QMap<QString, QString>& CatalogVariables() const { return catalogVariables_; }
  const QMap<QString, QString>& KitVariables() const { return kitVariables_; }
  // The updater's signing key pair of this start (base64 public key as
  // rivulo.ini's update/public_key holds it; the raw secret key).
  QString UpdatePublicKey() const { return updatePublicKey_; }
  const QByteArray& UpdateSecretKey() const { return updateSecretKey_; }

  // With TLS: the authority's certificate (PEM), also in a file of this
  // start that Settings() names in web/ca_file; "" without.
  QByteArray CaPem() const;

  // Requests seen by every host together.
  size_t RequestCount() const;
  void ClearRequests();
  void SetLatency(std::chrono::milliseconds latency);
  // Adds faults (ParseWorldFaults syntax); false with `error` when malformed
  // or naming an unknown host.
  bool ApplyFaults(const QString& spec, QString* error);

 private:
  // The steps of Start().
  bool MakeAuthority(QString* error);
  bool LoadCatalog(const QByteArray& json, const QString& where, const QMap<QString, int>& port,
                   const WorldOptions& options, QString* error);
  bool MakeServiceSite(QString* error);
  void MakeHosts(const QStringList& names, const QMap<QString, int>& port);
  // Stops and drops the hosts, their routes and the service site; the
  // authority stays.
  void StopHosts();
  // "http(s)://127.0.0.1:PORT", https when the world has an authority.
  QString RootOf(int port) const;

  struct Host {
    QString name;
    std::unique_ptr<LoopbackServer> server;
  };
  std::vector<Host> hosts_;
  std::unique_ptr<QTemporaryDir> site_;
  std::unique_ptr<Gateway> gateway_;
  std::unique_ptr<TlsAuthority> tls_;
  std::unique_ptr<QTemporaryDir> tlsFolder_;
  QString caFile_;
  Catalog catalog_;
  QMap<QString, QString> catalogVariables_;
  QMap<QString, QString> kitVariables_;
  QString testItem_;
  QString updatePublicKey_;
  QByteArray updateSecretKey_;
  bool running_ = false;
};

}  // namespace sandbox
