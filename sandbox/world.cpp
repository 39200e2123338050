/*
 * Builds and runs an offline copy of every host the program talks to, each a LoopbackServer on its
 * own loopback port. Start() first loads the catalog without addresses to learn its shop hosts.
 * Then, on each bind attempt, it reserves one port per host, loads the catalog and kit variables
 * with those addresses, and generates the kit site with a fresh updater key pair. It then builds
 * and starts one server per host with its routes. The TLS authority is made once per Start() and
 * survives retries; StopHosts() drops only the per-attempt state, while Stop() also drops the
 * authority.
 */
#include "world.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include "files/files.h"
#include "gateway.h"
#include "pictures.h"
#include "servicekit.h"
#include "shops.h"
#include "static_site.h"
#include "text/text.h"
#include "tls.h"
#include "update/signature.h"

namespace sandbox {

namespace {

// Host names as the fault syntax, Server() and the port map use them; a shop host's name is
// kShopPrefix followed by its nick.
const QString kPrimary = QStringLiteral("primary");
const QString kMirror = QStringLiteral("mirror");
const QString kGateway = QStringLiteral("gateway");
const QString kItems = QStringLiteral("items");
const QString kPicspace = QStringLiteral("picspace");
const QString kForeign = QStringLiteral("foreign");
const QString kSearch = QStringLiteral("search");
const QString kShortLink = QStringLiteral("shortlink");
const QString kShortPage = QStringLiteral("shortpage");
const QString kShopPrefix = QStringLiteral("shop:");

// Bind attempts: a reserved port that another program takes before the
// server binds it makes one attempt fail, never two servers share a port.
constexpr int kBindAttempts = 5;

QString HostPort(int port) { return QStringLiteral("127.0.0.1:%1").arg(port); }
QString RootOf(int port, bool tls) {
  return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + HostPort(port);
}

// The text is stored only when the caller passed an error string.
void Fail(QString* error, const QString& text) {
  if (error) *error = text;
}

// Free ports, one per name, all distinct: each is held open until every one
// is known.
QList<int> ReservePorts(int count) {
  // Every listener stays in held until the loop ends, so the system cannot hand out one free port
  // twice; all close on return, which frees the ports for the real servers to bind.
  std::vector<std::unique_ptr<QTcpServer>> held;
  QList<int> ports;
  for (int i = 0; i < count; ++i) {
    auto server = std::make_unique<QTcpServer>();
    // One failed listen gives an empty list, which Start() treats as a failed attempt because its
    // size differs from the host count.
    if (!server->listen(QHostAddress::LocalHost, 0)) return {};
    ports.append(server->serverPort());
    held.push_back(std::move(server));
  }
  return ports;
}

// The item whose page the settings page names as its test item: the
// catalog's choice ("testItem") or its first item that still exists.
QString TestItemId(const Catalog& catalog) {
  // Example: with no "testItem" and items [A deleted, B, C] the result is B's id; with every item
  // deleted it is A's; with no items it is empty.
  const QString chosen = catalog.json.value(QStringLiteral("testItem")).toString();
  if (!chosen.isEmpty()) return chosen;
  for (const CatalogItem& item : catalog.items)
    if (!item.deleted) return item.numIid;
  return catalog.items.isEmpty() ? QString() : catalog.items.first().numIid;
}

}  // namespace

bool ParseWorldFaults(const QString& spec, QList<HostFault>& out, QString* error) {
  // Each ";"-separated spec yields one HostFault per prefix that ParseFaults returns, all with
  // that spec's host.
  for (const QString& one : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString trimmed = one.trimmed();
    if (trimmed.isEmpty()) continue;
    const qsizetype slash = trimmed.indexOf(QLatin1Char('/'));
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    // slash <= 0 rejects a missing "/" (-1) and an empty host; colon < slash rejects a text with
    // no ":" after the host. Example: "gateway/router/rest:error-every=3" has slash 7, host
    // "gateway", and "/router/rest:error-every=3" goes to ParseFaults.
    if (slash <= 0 || colon < slash) {
      Fail(error, QStringLiteral("fault \"%1\" is not HOST/PREFIX:kind=value").arg(trimmed));
      return false;
    }
    std::vector<std::pair<std::string, Fault>> parsed;
    std::string problem;
    // The path prefix keeps the "/" that ends the host name.
    if (!ParseFaults(trimmed.mid(slash).toStdString(), parsed, &problem)) {
      Fail(error, QStringLiteral("fault \"%1\": %2").arg(trimmed, QString::fromStdString(problem)));
      return false;
    }
    for (const auto& [prefix, fault] : parsed) out.append({trimmed.left(slash), prefix, fault});
  }
  return true;
}

World::World() = default;

// Destruction stops every server and drops the temporary folders and authority, so no port
// outlives the world.
World::~World() { Stop(); }

namespace {

// The catalog's text, from its file or as given, and the name its problems
// are told under.
bool ReadCatalogJson(const WorldOptions& options, QByteArray& json, QString& where,
                     QString* error) {
  json = options.catalogJson;
  where = QStringLiteral("catalog");
  if (options.catalogPath.isEmpty()) return true;
  where = options.catalogPath;
  QFile file(options.catalogPath);
  if (!QFileInfo(options.catalogPath).isFile() || !file.open(QIODevice::ReadOnly)) {
    Fail(error, QStringLiteral("cannot read catalog \"%1\"").arg(options.catalogPath));
    return false;
  }
  json = file.readAll();
  return true;
}

// Every host of the world: the fixed ones, then one per shop.
QStringList HostNames(const Catalog& catalog) {
  QStringList names = {kPrimary, kMirror, kGateway,   kItems,    kPicspace,
                       kForeign, kSearch, kShortLink, kShortPage};
  for (const CatalogShop& shop : catalog.shops) names.append(kShopPrefix + shop.nick);
  return names;
}

bool CheckFaultHosts(const QList<HostFault>& faults, const QStringList& names, QString* error) {
  for (const HostFault& f : faults) {
    if (f.host != QLatin1String("*") && !names.contains(f.host)) {
      Fail(error, QStringLiteral("fault names unknown host \"%1\" (hosts: %2, *)")
                      .arg(f.host, names.join(QStringLiteral(", "))));
      return false;
    }
  }
  return true;
}

}  // namespace

bool World::Start(const WorldOptions& options, QString* error) {
  // A second Start() thus replaces the previous world instead of adding hosts beside it.
  Stop();
  QByteArray json;
  QString where;
  if (!ReadCatalogJson(options, json, where, error)) return false;
  // A first load without addresses checks the catalog and names its shops.
  Catalog probe;
  QString problem;
  // The host list, and so the number of ports to reserve, depends on the shop count, which is why
  // this load comes before any port is taken.
  if (!LoadCatalogText(json, {}, probe, &problem)) {
    Fail(error, where + QStringLiteral(": ") + problem);
    return false;
  }
  // Made outside the loop, so a retry after a lost port keeps the same caFile_.
  if (options.tls && !MakeAuthority(error)) return false;
  const QStringList names = HostNames(probe);
  QList<HostFault> faults;
  // Faults are parsed and checked against the host names before any port is bound, so a bad spec
  // starts nothing.
  if (!ParseWorldFaults(options.faults, faults, error) || !CheckFaultHosts(faults, names, error))
    return false;

  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    // Ports line up with names by index: 9 fixed hosts plus 2 shops reserve 11 ports, and names[i]
    // gets ports[i].
    const QList<int> ports = ReservePorts(names.size());
    if (ports.size() != names.size()) continue;
    QMap<QString, int> port;
    for (int i = 0; i < names.size(); ++i) port[names[i]] = ports[i];
    // The catalog, kit variables and site embed these ports, so they are rebuilt on each attempt,
    // and the updater key pair with them; a failure here is not a bind problem and ends Start() at
    // once.
    if (!LoadCatalog(json, where, port, options, error) || !MakeServiceSite(error)) return false;
    MakeHosts(names, port);
    bool bound = true;
    // && stops starting servers after the first one that fails to bind.
    for (Host& host : hosts_) bound = bound && host.server->Start();
    if (!bound) {
      // Another program took a port: the next attempt has new ones, and
      // keeps this start's authority.
      StopHosts();
      continue;
    }
    running_ = true;
    // Latency and faults reach only the hosts of the attempt that bound; "*" matches every host.
    SetLatency(options.latency);
    for (const HostFault& f : faults)
      for (Host& host : hosts_)
        if (f.host == QLatin1String("*") || f.host == host.name)
          host.server->SetFault(f.prefix, f.fault);
    return true;
  }
  // Reached only when every attempt either could not reserve enough ports or lost one to another
  // program.
  Fail(error, QStringLiteral("cannot bind %1 loopback ports").arg(names.size()));
  return false;
}

// The scheme follows whether this start made an authority, so every address handed out matches the
// servers' protocol.
QString World::RootOf(int port) const { return sandbox::RootOf(port, tls_ != nullptr); }

// One authority for every host of this start.
bool World::MakeAuthority(QString* error) {
  tls_ = TlsAuthority::Make();
  tlsFolder_ = std::make_unique<QTemporaryDir>();
  // caFile_ stays empty when the temporary folder cannot be made, which counts as failure below;
  // on any failure Stop() drops whatever part was made.
  caFile_ =
      tlsFolder_->isValid() ? tlsFolder_->filePath(QStringLiteral("sandbox-ca.pem")) : QString();
  if (!tls_ || caFile_.isEmpty() || !tls_->WriteCaFile(caFile_)) {
    Fail(error, QStringLiteral("cannot make the certificate authority"));
    Stop();
    return false;
  }
  return true;
}

// The catalog with the addresses of these ports, and the service kit's
// variables that go with them.
bool World::LoadCatalog(const QByteArray& json, const QString& where,
                        const QMap<QString, int>& port, const WorldOptions& options,
                        QString* error) {
  catalogVariables_ = {{QStringLiteral("picspace"), RootOf(port[kPicspace])},
                       {QStringLiteral("foreign"), RootOf(port[kForeign])},
                       {QStringLiteral("itemhost"), RootOf(port[kItems])},
                       // Host and port alone, for protocol-relative links.
                       {QStringLiteral("picspace_host"), HostPort(port[kPicspace])},
                       {QStringLiteral("foreign_host"), HostPort(port[kForeign])},
                       {QStringLiteral("itemhost_host"), HostPort(port[kItems])},
                       {QStringLiteral("shortlink"), RootOf(port[kShortLink])},
                       {QStringLiteral("shortpage"), RootOf(port[kShortPage])}};
  // Each shop host adds a variable named by its host name, holding its root address.
  for (auto it = port.cbegin(); it != port.cend(); ++it)
    if (it.key().startsWith(kShopPrefix)) catalogVariables_[it.key()] = RootOf(it.value());
  // Reset first, so an earlier attempt's catalog leaves nothing behind.
  catalog_ = Catalog();
  QString problem;
  if (!LoadCatalogText(json, catalogVariables_, catalog_, &problem)) {
    Fail(error, where + QStringLiteral(": ") + problem);
    return false;
  }
  // Same form as Settings()' web/item_host: root with scheme under TLS, host and port alone
  // otherwise.
  testItem_ = rivulo::ItemPageAddress(TestItemId(catalog_),
                                      tls_ ? RootOf(port[kItems]) : HostPort(port[kItems]));

  // Precedence, lowest first: catalog variables, the world's service addresses, the catalog's
  // "kit_variables", then options.kitVariables.
  kitVariables_ = catalogVariables_;
  kitVariables_[QStringLiteral("primary")] = RootOf(port[kPrimary]);
  kitVariables_[QStringLiteral("mirror")] = RootOf(port[kMirror]);
  kitVariables_[QStringLiteral("gateway")] = RootOf(port[kGateway]);  // the kit adds kGatewayPath
  kitVariables_[QStringLiteral("testitem")] = testItem_;
  kitVariables_[QStringLiteral("searchhost")] = RootOf(port[kSearch]);
  // The catalog may bring kit variables of its own (its App credentials);
  // the caller's win over them.
  const QJsonObject catalogKit = catalog_.json.value(QStringLiteral("kit_variables")).toObject();
  for (auto it = catalogKit.constBegin(); it != catalogKit.constEnd(); ++it)
    kitVariables_[it.key()] =
        it.value().isString() ? it.value().toString() : it.value().toVariant().toString();
  for (auto it = options.kitVariables.cbegin(); it != options.kitVariables.cend(); ++it)
    kitVariables_[it.key()] = it.value();
  return true;
}

// The companion service's site, generated with the kit variables.
bool World::MakeServiceSite(QString* error) {
  site_ = std::make_unique<QTemporaryDir>();
  if (!site_->isValid()) {
    Fail(error, QStringLiteral("cannot make a temporary folder for the service site"));
    return false;
  }
  // A key pair of this start signs the published updater; rivulo.ini
  // carries its public half.
  const rivulo::SigningKeys keys = rivulo::NewSigningKeys();
  updatePublicKey_ = QString::fromLatin1(keys.publicKey.toBase64());
  updateSecretKey_ = keys.secretKey;
  QString problem;
  // The secret half goes to the generator, which signs the updater into the site; it also stays in
  // the world for UpdateSecretKey().
  if (!GenerateServiceSite(site_->path(), kitVariables_, &problem, updateSecretKey_)) {
    Fail(error, QStringLiteral("service kit: ") + problem);
    // Dropping the folder on failure leaves no half-generated site behind.
    site_.reset();
    return false;
  }
  return true;
}

// A server per host on its port, with its routes; none is started yet.
void World::MakeHosts(const QStringList& names, const QMap<QString, int>& port) {
  hosts_.clear();
  for (const QString& name : names) {
    // Each server gets the world's authority, or null without TLS; it is only constructed here,
    // and Start() starts it.
    auto server = std::make_unique<LoopbackServer>(port[name], tls_.get());
    // Without SO_REUSEPORT a port someone else took makes the bind fail
    // instead of sharing the port.
    server->Raw().set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof(yes));
    });
    hosts_.push_back({name, std::move(server)});
  }
  // Primary and mirror serve the same generated folder, so either service host gives identical
  // pages.
  ServeFolder(Primary(), site_->path());
  ServeFolder(Mirror(), site_->path());
  // The gateway is replaced with each host set, so its routes always use the catalog_ of this
  // attempt.
  gateway_ = std::make_unique<Gateway>(catalog_);
  gateway_->Register(GatewayHost());
  RegisterItemPages(Items(), catalog_);
  for (const CatalogShop& shop : catalog_.shops)
    RegisterShop(*Shop(shop.nick), catalog_, shop.nick);
  RegisterPictureHost(PictureSpace());
  RegisterPictureHost(Foreign());
  // Search results link to item pages, so the search host receives the items host's root.
  RegisterSearchHost(Search(), catalog_, RootOf(port[kItems]));
  // Both short-link hosts use the same catalog and differ only in the last flag.
  RegisterShortLinkHost(*Server(kShortLink), catalog_, false);
  RegisterShortLinkHost(*Server(kShortPage), catalog_, true);
}

void World::StopHosts() {
  // Servers are stopped before hosts_ is cleared; the site folder and gateway go with them, but
  // tls_ and caFile_ stay for a retry.
  for (Host& host : hosts_) host.server->Stop();
  hosts_.clear();
  gateway_.reset();
  site_.reset();
  running_ = false;
}

void World::Stop() {
  StopHosts();
  // Unlike StopHosts(), drops the authority and the temporary folder holding its CA file.
  tls_.reset();
  tlsFolder_.reset();
  caFile_.clear();
}

rivulo::Config World::Settings(const QMap<QString, QString>& overrides) const {
  // Needs a running world: Primary(), Mirror(), Items() and PictureSpace() dereference Server()
  // results, which are null before Start() succeeds.
  rivulo::Config config;
  config.Set(QStringLiteral("service/primary"), Primary().Root());
  config.Set(QStringLiteral("service/mirror"), Mirror().Root());
  // With TLS the item host carries its scheme, and the program trusts the
  // world's authority.
  config.Set(QStringLiteral("web/item_host"),
             Items().Tls() ? Items().Root() : HostPort(Items().Port()));
  if (!caFile_.isEmpty()) config.Set(QStringLiteral("web/ca_file"), caFile_);
  config.Set(QStringLiteral("export/placeholder_host"), HostPort(PictureSpace().Port()));
  config.Set(QStringLiteral("update/public_key"), updatePublicKey_);
  // The short-link hosts and the shops are loopback ports the address
  // reader cannot know by name.
  QStringList shortLinks;
  for (const QString& name : {kShortLink, kShortPage})
    if (LoopbackServer* server = Server(name)) shortLinks << HostPort(server->Port());
  config.Set(QStringLiteral("collect/short_link_hosts"), shortLinks.join(QLatin1Char(',')));
  QStringList shops;
  for (const CatalogShop& shop : catalog_.shops)
    if (LoopbackServer* server = Shop(shop.nick)) shops << HostPort(server->Port());
  config.Set(QStringLiteral("collect/shop_hosts"), shops.join(QLatin1Char(',')));
  // Overrides are set last, so any key, web/ca_file included, wins over the values above.
  for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) config.Set(it.key(), it.value());
  return config;
}

bool World::WriteIni(const QString& appDir, QString* error,
                     const QMap<QString, QString>& overrides) const {
  // running_ is true only between a successful Start() and the next StopHosts(), so Settings()
  // below finds every host.
  if (!running_) {
    Fail(error, QStringLiteral("the world is not running"));
    return false;
  }
  const QFileInfo folder(appDir);
  if (!folder.isDir()) {
    Fail(error, QStringLiteral("application folder \"%1\" does not exist").arg(appDir));
    return false;
  }
  const QString path = rivulo::JoinPath(QDir::toNativeSeparators(folder.absoluteFilePath()),
                                        QStringLiteral("rivulo.ini"));
  QMap<QString, QString> written = overrides;
  // A caller's own web/ca_file is kept and no certificate is copied; otherwise the PEM goes beside
  // rivulo.ini and that path replaces caFile_ through the overrides.
  if (tls_ && !overrides.contains(QStringLiteral("web/ca_file"))) {
    const QString caPath = rivulo::JoinPath(QDir::toNativeSeparators(folder.absoluteFilePath()),
                                            QStringLiteral("sandbox-ca.pem"));
    if (!tls_->WriteCaFile(caPath)) {
      Fail(error, QStringLiteral("cannot write \"%1\"").arg(caPath));
      return false;
    }
    written[QStringLiteral("web/ca_file")] = caPath;
  }
  if (!Settings(written).Save(path)) {
    Fail(error, QStringLiteral("cannot write \"%1\"").arg(path));
    return false;
  }
  return true;
}

// Empty without TLS or after Stop().
QByteArray World::CaPem() const { return tls_ ? tls_->CaPem() : QByteArray(); }

// Linear search by exact name; null for an unknown name or when no hosts exist.
LoopbackServer* World::Server(const QString& name) const {
  for (const Host& host : hosts_)
    if (host.name == name) return host.server.get();
  return nullptr;
}

QStringList World::ServerNames() const {
  QStringList names;
  for (const Host& host : hosts_) names.append(host.name);
  return names;
}

QString World::ShopRoot(const QString& nick) const {
  LoopbackServer* shop = Shop(nick);
  return shop ? shop->Root() : QString();
}

// Sum over the current hosts; 0 when none are running.
size_t World::RequestCount() const {
  size_t count = 0;
  for (const Host& host : hosts_) count += host.server->RequestCount();
  return count;
}

void World::ClearRequests() {
  for (Host& host : hosts_) host.server->ClearRequests();
}

void World::SetLatency(std::chrono::milliseconds latency) {
  for (Host& host : hosts_) host.server->SetLatency(latency);
}

bool World::ApplyFaults(const QString& spec, QString* error) {
  QList<HostFault> faults;
  if (!ParseWorldFaults(spec, faults, error)) return false;
  for (const HostFault& f : faults) {
    // Unlike Start(), hosts are checked against the servers now running, and every fault is
    // checked before any is applied, so a spec naming one unknown host changes nothing.
    if (f.host != QLatin1String("*") && !Server(f.host)) {
      Fail(error, QStringLiteral("fault names unknown host \"%1\"").arg(f.host));
      return false;
    }
  }
  for (const HostFault& f : faults)
    for (Host& host : hosts_)
      if (f.host == QLatin1String("*") || f.host == host.name)
        host.server->SetFault(f.prefix, f.fault);
  return true;
}

}  // namespace sandbox
