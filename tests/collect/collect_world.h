// The offline world for the collection tests: the service kit's site on the
// primary and mirror hosts, the gateway, the item host and one host per shop,
// and a program context that has run its start-up sequence against them,
// with a fixed clock on both sides.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "context/context.h"
#include "files/files.h"
#include "front/control_actions.h"
#include "front/headless_ui.h"
#include "gateway.h"
#include "servicekit.h"
#include "shell/startup.h"
#include "text/text.h"
#include "world.h"

namespace collecttest {

using namespace rivulo;

inline const QDateTime kNow(QDate(2012, 1, 15), QTime(9, 30, 7));

// The App credentials that the service kit's credential pages hand out,
// so that the gateway accepts them.
inline QJsonArray KitApps() {
  const QMap<QString, QString> kit = servicekit::DefaultVariables();
  QJsonArray apps;
  for (int i = 1; kit.contains(QStringLiteral("app%1_key").arg(i)); ++i)
    apps.append(QJsonObject{{"key", kit.value(QStringLiteral("app%1_key").arg(i))},
                            {"secret", kit.value(QStringLiteral("app%1_secret").arg(i))}});
  return apps;
}

inline QJsonObject Item(const QString& id, const QString& title, const QJsonObject& extra = {}) {
  QJsonObject item{{"num_iid", id}, {"title", title}, {"price", "19.00"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) item.insert(it.key(), it.value());
  return item;
}

struct CollectWorld {
  sandbox::World world;
  QTemporaryDir app;
  std::unique_ptr<HeadlessUi> ui;
  std::unique_ptr<AppContext> ctx;

  // Starts the world over the catalog and runs the program's start-up.
  bool Start(const QJsonObject& catalog, const QString& longWaitMs = QStringLiteral("3000")) {
    sandbox::WorldOptions options;
    options.catalogJson = QJsonDocument(catalog).toJson(QJsonDocument::Compact);
    QString error;
    if (!world.Start(options, &error)) {
      qWarning("world: %s", qPrintable(error));
      return false;
    }
    world.gateway().SetClock([] { return kNow; });
    if (!world.WriteIni(app.path(), &error,
                        {{"web/short_wait_ms", "1000"},
                         {"web/long_wait_ms", longWaitMs},
                         {"collect/page_retry_ms", "1"}})) {
      qWarning("ini: %s", qPrintable(error));
      return false;
    }
    ui = std::make_unique<HeadlessUi>(world.Settings().ItemHost());
    ctx = std::make_unique<AppContext>(*ui, app.path());
    ctx->clock = [] { return kNow; };
    RunStartup(*ctx);
    if (ctx->serviceFolder.isEmpty()) {
      qWarning("start-up received no service folder");
      return false;
    }
    world.ClearRequests();
    ui->messages.clear();
    ui->statusLines.clear();
    return true;
  }

  QString ItemHost() const { return ctx->config.ItemHost(); }
  QString Root(const QString& nick) const { return world.ShopRoot(nick); }

  void Add(const QString& mode, const QString& address) {
    ui->SetText("Combo1", mode);
    ui->SetText("Text2", address);
    RunAdd(*ctx, *ui);
  }

  QStringList Entries() const { return ctx->items.Entries(); }
  QString LastStatus() const { return ui->statusLines.isEmpty() ? QString() : ui->statusLines.last(); }

  // "pageNo" of every list request a shop saw, in order (0 when absent).
  QList<int> PagesAsked(const QString& nick) const {
    QList<int> pages;
    for (const auto& r : world.Shop(nick)->Requests()) {
      if (r.path.rfind("/view", 0) == 0 || r.path == "/") continue;
      pages << (r.params.count("pageNo") ? QString::fromStdString(r.params.at("pageNo")).toInt() : 0);
    }
    return pages;
  }

  void AddEntry(const QString& id, const QString& title = QString()) {
    ctx->items.Append(ItemList::Entry(id, title));
  }

  QString File(const QString& name) const { return JoinPath(app.path(), name); }
  QByteArray Bytes(const QString& name) const {
    QFile file(File(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

}  // namespace collecttest
