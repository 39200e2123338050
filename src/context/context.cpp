/*
 * Builds the program's run-time state: settings read from the folder unless given, then network
 * access, service slots and the open-platform client built from them, and the working-file bound
 * set from the settings.
 */
#include "context/context.h"

#include "config/service.h"
#include "files/files.h"

namespace rivulo {

AppContext::AppContext(Prompts& prompts, const QString& folder)
    : AppContext(prompts, folder, Config::Load(folder)) {}

// Members start in declaration order and top_ comes last, so the http, settings, credentials and
// random it receives already exist; its clock lambda calls clock() through this, so a clock a test
// sets later is the one used.
AppContext::AppContext(Prompts& prompts, const QString& folder, const Config& config)
    : prompts(prompts),
      folder(folder),
      config(config),
      http(config),
      settings(InitialServiceSettings()),
      random(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch())),
      top_(std::make_unique<TopClient>(
          http, settings, credentials, [this] { return clock(); }, random)) {
  SetWorkingFileBytes(this->config.Bytes(QStringLiteral("files/working_file_bytes")));
}

AppContext::~AppContext() = default;

bool AppContext::CheckCredentials() {
  TopClient& client = top();
  if (!client.PoolCheckNeeded()) return true;
  prompts.SetWaitingPanel(true);
  if (!client.EnsureCredentialPool()) {
    prompts.Message(QStringLiteral("淘宝APP参数错误！！"));
    return false;
  }
  prompts.SetWaitingPanel(false);
  return true;
}

QString AppContext::WorkingFile(const QString& name) const { return JoinPath(folder, name); }

QString AppContext::RandomQuery(quint32 bound) { return QString::number(random.bounded(bound)); }

}  // namespace rivulo
