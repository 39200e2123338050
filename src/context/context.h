// The run-time state of the program, owned by the main window (or by the
// headless command) for the whole run: the settings file, the one network
// access point, the companion web service's settings, the service folder,
// the credentials and the open-platform client, the item list, the clock and
// the random source. Actions take it by reference and talk to the user
// through its prompts; it names no control of any window.
#pragma once

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "config/config.h"
#include "context/itemlist.h"
#include "net/http.h"
#include "platform/credentials.h"
#include "platform/top.h"
#include "prompts/prompts.h"
#include "settings/ownshop.h"
#include "settings/replacement.h"
#include "update/update.h"
#include "watermark/render.h"

namespace rivulo {

class AppContext {
 public:
  // `folder` is the application folder; the settings file is read from it.
  AppContext(Prompts& prompts, const QString& folder);
  AppContext(Prompts& prompts, const QString& folder, const Config& config);
  ~AppContext();

  Prompts& prompts;
  const QString folder;
  Config config;
  Http http;

  // The 43 slots of the companion web service's settings page.
  QStringList settings;
  // The path segment of the service's credential, URL-finder and run pages.
  QString serviceFolder;
  // 1 when the user's own App parameters were loaded at start-up.
  int ownAppParamsInUse = 0;

  Credentials credentials;
  ItemList items;

  // The local clock; tests set the hour.
  Clock clock = [] { return QDateTime::currentDateTime(); };
  QRandomGenerator random;
  // Starts the updater; tests record the start instead.
  ProgramStarter startProgram = StartDetachedProgram;

  // The replacement pairs in force: those of "re.txt" in the application
  // folder, or, while the replacement window is loaded, its current fields
  // (saved or not), which it puts here.
  std::function<ReplacementPairs()> pairsInForce = [this] {
    return ReplacementPairs::Load(folder);
  };
  // The watermark in force, likewise: "setsy.txt" with its picture, or the
  // watermark window's fields and picture while it is loaded.
  std::function<Watermark()> watermarkInForce = [this] { return LoadWatermark(folder); };

  // Set when the program is being closed: a running add or export stops
  // after the page or item in progress, with nothing cut in half.
  bool closing = false;

  // Run-wide memory of the add action: an overflow file already written in
  // this program run takes the next overflow after its lines.
  bool overflowStarted = false;
  // The same for the report of list pages that could not be read.
  bool unreadPagesStarted = false;

  TopClient& top() { return *top_; }

  // The pool check with what the user sees of it: the waiting panel while
  // the credentials are tried, and "淘宝APP参数错误！！" when none works (the
  // panel then stays). False in that case.
  bool CheckCredentials();

  // What the own-shop query works with.
  OwnShopServices OwnShop() {
    return {
        http, top(), settings, config.PrimaryHost(), config.MirrorHost(), serviceFolder, [this] {
          return CheckCredentials();
        }};
  }
  // What the version check and the self-update work with.
  UpdateContext Update() { return {http, config, folder, prompts, startProgram}; }

  // A working file of the application folder.
  QString WorkingFile(const QString& name) const;
  // A random whole number below `bound` as decimal text.
  QString RandomQuery(quint32 bound);

 private:
  std::unique_ptr<TopClient> top_;
};

}  // namespace rivulo
