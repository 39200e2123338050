// A gateway on a loopback port over a catalog, and an open-platform client
// pointed at it with a fixed clock and a seeded random source.
#pragma once

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <memory>

#include "catalog.h"
#include "config/service.h"
#include "gateway.h"
#include "net/http.h"
#include "platform/priceoptions.h"
#include "platform/top.h"
#include "server.h"

namespace testing {

using namespace std::chrono_literals;

inline const QDateTime kNow(QDate(2012, 11, 30), QTime(8, 5, 9));

struct GatewayWorld {
  explicit GatewayWorld(const QByteArray& catalogJson) {
    QString error;
    if (!sandbox::LoadCatalogText(catalogJson, {}, catalog, &error)) qFatal("%s", qPrintable(error));
    gateway = std::make_unique<sandbox::Gateway>(catalog);
    gateway->SetClock([] { return kNow; });
    gateway->Register(server);
    if (!server.Start()) qFatal("gateway did not start");
    settings[rivulo::slot::kGateway] = Gateway();
    settings[rivulo::slot::kSignMethod] = QStringLiteral("md5");
    settings[rivulo::slot::kVersion] = QStringLiteral("2.0");
    settings[rivulo::slot::kFormat] = QStringLiteral("xml");
  }

  QString Gateway() const { return server.Root() + QLatin1String(sandbox::kGatewayPath); }

  // Makes (secret, key) the pair that signs the next request.
  void Use(const QString& key, const QString& secret) {
    credentials.keyField = key;
    credentials.secretField = secret;
  }

  // The app_key of each request the gateway saw.
  QStringList KeysSeen() const {
    QStringList keys;
    for (const auto& r : server.Requests()) keys << QString::fromStdString(r.params.count("app_key") ? r.params.at("app_key") : "");
    return keys;
  }

  sandbox::LoopbackServer server;
  sandbox::Catalog catalog;
  std::unique_ptr<sandbox::Gateway> gateway;
  rivulo::Http http{500ms, 3000ms};
  QStringList settings = rivulo::InitialServiceSettings();
  rivulo::Credentials credentials;
  QRandomGenerator random{20121130};
  QDateTime clientClock = kNow;
  rivulo::TopClient top{http, settings, credentials, [this] { return clientClock; }, random};
};

}  // namespace testing
