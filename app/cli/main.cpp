// rivulo-cli: the main window's add, import and export actions without a
// window. It runs the start-up sequence, fills the item list from the item
// sources in the order given, queries the own shop when asked, and runs the
// export with the options of its command line; it writes the same files, and
// takes its exit status from what the actions report. --update-check only
// reads the published version; --update runs "软件升级" and nothing else.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

#include "cli_options.h"
#include "cli_ui.h"
#include "collect/collect.h"
#include "context/context.h"
#include "export/run.h"
#include "files/files.h"
#include "shell/startup.h"
#include "update/update.h"

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

enum Exit {
  kAllExported = 0,
  kSomeLost = 1,
  kUsage = 2,
  kNoCredential = 3,
  kNoPublishedVersion = 4,
  kUpdaterRefused = 5,
  kGoOn = -1,
};

void Write(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

int Usage(const QString& error) {
  Write(stderr, QStringLiteral("rivulo-cli: ") + error + QLatin1Char('\n'));
  return kUsage;
}

int TerminalWidth() {
#ifndef Q_OS_WIN
  winsize size{};
  if (ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  return 80;
}

// The folder the data pack goes to must exist and take files: the export
// makes only the picture folder itself and would otherwise lose every row
// in silence and still report success.
bool CheckCsvPath(QString& csv, QString* error) {
  const QFileInfo info(csv);
  csv = QDir::toNativeSeparators(info.absoluteFilePath());
  if (!rivulo::CheckWritableFolder(info.absolutePath(), QStringLiteral("--csv: folder"), error))
    return false;
  if (info.isDir()) {
    *error = QStringLiteral("--csv: \"%1\" is a folder").arg(csv);
    return false;
  }
  return true;
}

bool CheckImportFiles(QList<rivulo::CliSource>& sources, QString* error) {
  for (rivulo::CliSource& source : sources) {
    if (source.kind != rivulo::SourceKind::Import) continue;
    const QFileInfo info(source.value);
    if (!info.isFile() || !info.isReadable()) {
      *error = QStringLiteral("--import: cannot read \"%1\"").arg(source.value);
      return false;
    }
    source.value = QDir::toNativeSeparators(info.absoluteFilePath());
  }
  return true;
}

// The published version against this program's; nothing is offered.
int PrintUpdateCheck(const QString& folder) {
  const rivulo::Config config = rivulo::Config::Load(folder);
  rivulo::Http http(config);
  rivulo::HeadlessPrompts prompts;
  rivulo::UpdateContext update{http, config, folder, prompts, {}};
  const rivulo::PublishedVersion published = rivulo::FetchPublishedVersion(update);
  const QString installed = rivulo::VersionText(rivulo::kInstalledVersion);
  if (published.text.isEmpty()) {
    Write(stdout,
          QStringLiteral("no published version (no answer, or not a number); installed %1\n")
              .arg(installed));
    return kNoPublishedVersion;
  }
  Write(stdout, QStringLiteral("published %1, installed %2: %3\n")
                    .arg(published.text, installed,
                         published.newer ? QStringLiteral("newer") : QStringLiteral("not newer")));
  return kAllExported;
}

// "软件升级" without a window: the question is answered with OK, and the
// updater of the published version is made sure of, verified and started.
// The command then ends, as the window closes.
int RunUpdate(const QString& folder) {
  const rivulo::Config config = rivulo::Config::Load(folder);
  rivulo::Http http(config);
  rivulo::CliUi ui([](const QString& text) { Write(stdout, text); },
                   [](const QString& text) { Write(stderr, text); }, false);
  ui.AnswerOk();
  rivulo::UpdateContext update{http, config, folder, ui, rivulo::StartDetachedProgram};
  const rivulo::PublishedVersion published = rivulo::FetchPublishedVersion(update);
  if (published.text.isEmpty()) {
    Write(stderr,
          QStringLiteral("rivulo-cli: no published version (no answer, or not a number)\n"));
    return kNoPublishedVersion;
  }
  const rivulo::UpdateCheck check = rivulo::OfferUpdateOnRequest(update, published);
  if (check.decision == rivulo::UpdateDecision::Started) {
    Write(stdout, QStringLiteral("updater of version %1 started: %2\n")
                      .arg(published.text, check.updater.program));
    return kAllExported;
  }
  const QString reason =
      check.decision == rivulo::UpdateDecision::Unavailable
          ? QStringLiteral("no publisher key: update/public_key is empty or not a key")
          : check.updater.reason;
  Write(stderr, QStringLiteral("rivulo-cli: updater refused: ") + reason + QLatin1Char('\n'));
  return kUpdaterRefused;
}

// The own-shop query and the category import by name; what they find
// becomes the export options the command line left unset.
int RunOwnShop(rivulo::AppContext& ctx, rivulo::CliUi& ui, rivulo::CliOptions& options) {
  const rivulo::OwnShopResult result = rivulo::QueryOwnShop(ctx.OwnShop(), {*options.ownShop});
  ui.EndProgress();
  if (result.outcome != rivulo::OwnShopResult::Outcome::Done) return kNoCredential;
  QStringList names;
  for (const rivulo::OwnCategory& category : result.categories) names << category.name;
  Write(stdout, QStringLiteral("own shop %1: postage template %2, location %3, categories: %4\n")
                    .arg(result.nick, result.postageId, result.Location(),
                         names.join(QStringLiteral(", "))));
  QList<int> rows;
  for (const QString& wanted : options.ownCategories) {
    const int row = int(names.indexOf(wanted));
    if (row < 0)
      return Usage(QStringLiteral("--own-categories: the shop %1 has no category \"%2\"")
                       .arg(result.nick, wanted));
    rows.append(row);
  }
  if (!options.postageId) options.postageId = result.postageId;
  if (!options.location) options.location = result.Location();
  if (!options.sellerNick) options.sellerNick = result.nick;
  if (!rows.isEmpty() && !options.sellerCids)
    options.sellerCids = rivulo::ImportOwnCategories(result.categories, rows).ids;
  return kGoOn;
}

// Qt's own notices about the environment (no runtime folder, the browser
// engine's graphics set-up) are not for the user of a command; its real
// warnings still reach standard error.
QtMessageHandler gDefaultHandler = nullptr;
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (type == QtWarningMsg) {
    const QLatin1String category(context.category ? context.category : "");
    if (category.startsWith(QLatin1String("qt.webengine")) ||
        text.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
        text.contains(QLatin1String("WebEngineContext")) ||
        text.contains(QLatin1String("Sandboxing disabled")))
      return;
  }
  gDefaultHandler(type, context, text);
}

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
  return args;
}

// What the GUI application object needs before it is made.
void PrepareApplication() {
#ifndef Q_OS_WIN
  // The browser engine behind redirects needs a GUI application object, not
  // a screen: without a display the off-screen platform serves.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The engine's sandbox refuses to start for the administrator and would
  // end the process at the first redirect to resolve.
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
  gDefaultHandler = qInstallMessageHandler(FilterQtMessages);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// As the window: --app-dir, else RIVULO_APP_DIR, else the own or per-user
// folder (files/folders.h). "" with `error` when it cannot take the files.
QString ApplicationFolderOf(const rivulo::CliOptions& options, QString* error) {
  QString folder = options.appDir.isEmpty() ? rivulo::ApplicationFolder() : options.appDir;
  folder = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
  return rivulo::CheckApplicationFolder(folder, error) ? folder : QString();
}

// The item sources in the order given into the item list; kGoOn, with
// `complete` false when a source did not put everything it met into the
// list, or the status the command ends with.
int AddSources(rivulo::AppContext& ctx, rivulo::CliUi& ui, const QList<rivulo::CliSource>& sources,
               bool& complete) {
  complete = true;
  for (const rivulo::CliSource& source : sources) {
    if (source.kind == rivulo::SourceKind::Import) {
      const rivulo::ImportResult imported = rivulo::ImportAddresses(ctx, {source.value});
      if (imported.outcome == rivulo::ImportResult::Outcome::NoCredential) {
        ui.EndProgress();
        return kNoCredential;
      }
      complete = complete && imported.overflow == 0 && !imported.overflowLost;
      continue;
    }
    rivulo::AddRequest request;
    request.mode = rivulo::CollectionModeOf(source.kind);
    request.address = source.value;
    const rivulo::AddResult added = rivulo::CollectAddresses(
        ctx, request,
        [&ui](const rivulo::AddProgress& progress) { ui.Status(rivulo::AddStatusText(progress)); });
    if (added.outcome == rivulo::AddResult::Outcome::NoCredential) {
      ui.EndProgress();
      return kNoCredential;
    }
    if (added.outcome == rivulo::AddResult::Outcome::AddressRefused) {
      ui.EndProgress();
      return kUsage;
    }
    complete = complete && added.Complete() && !added.overflowLost;
  }
  return kGoOn;
}

// The export with the options of the command line, its progress on the
// status line.
rivulo::ExportResult RunExport(rivulo::AppContext& ctx, rivulo::CliUi& ui,
                               const rivulo::CliOptions& options) {
  rivulo::ExportOptions exportOptions = rivulo::ExportOptionsOf(options);
  if (exportOptions.replace) exportOptions.pairs = ctx.pairsInForce();
  const rivulo::ExportResult result = rivulo::ExportItems(
      ctx, [&exportOptions] { return exportOptions; },
      [&ui](const rivulo::ExportProgress& progress) {
        using Phase = rivulo::ExportProgress::Phase;
        const int done = progress.phase == Phase::Done ? progress.items : progress.item - 1;
        ui.Status(rivulo::ExportStatusText(progress), progress.phase == Phase::Preparing ? 0 : done,
                  progress.phase == Phase::Preparing ? 0 : progress.items);
      });
  ui.EndProgress();
  if (result.unrecorded > 0)
    Write(stderr, QStringLiteral("rivulo-cli: %1 entries that were not exported are in no "
                                 "file: the failure list could not take them\n")
                      .arg(result.unrecorded));
  return result;
}

// The start-up sequence, the item sources, the own-shop query when asked
// and the export, after every path and address of the command line passed.
int RunCollectAndExport(const QString& folder, rivulo::CliOptions& options) {
  QString error;
  if (!CheckCsvPath(options.csvPath, &error)) return Usage(error);
  if (!CheckImportFiles(options.sources, &error)) return Usage(error);
  rivulo::SetApplicationFolder(folder);

  const rivulo::Config config = rivulo::Config::Load(folder);
  if (!rivulo::CheckSourceAddresses(options.sources, rivulo::AddressReaderOptionsOf(config),
                                    &error))
    return Usage(error);
  rivulo::CliUi ui([](const QString& text) { Write(stdout, text); },
                   [](const QString& text) { Write(stderr, text); }, isatty(fileno(stdout)) != 0,
                   TerminalWidth());
  rivulo::AppContext ctx(ui, folder, config);

  rivulo::RunStartup(ctx);
  bool sourcesComplete = true;
  const int added = AddSources(ctx, ui, options.sources, sourcesComplete);
  if (added != kGoOn) return added;
  if (options.ownShop) {
    const int status = RunOwnShop(ctx, ui, options);
    if (status != kGoOn) return status;
  }
  const rivulo::ExportResult result = RunExport(ctx, ui, options);
  if (result.StoppedBeforeFirstItem()) return kUsage;
  if (!result.Complete() || !sourcesComplete) return kSomeLost;
  return kAllExported;
}

}  // namespace

int main(int argc, char** argv) {
  rivulo::CliOptions options;
  QString error;
  if (!rivulo::ParseCliArguments(ArgumentsOf(argc, argv), options, &error, false))
    return Usage(error);
  if (options.help) {
    Write(stdout, rivulo::CliUsage());
    return kAllExported;
  }

  PrepareApplication();
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("rivulo-cli"));

  const QString folder = ApplicationFolderOf(options, &error);
  if (folder.isEmpty()) return Usage(error);
  if (options.updateCheck) return PrintUpdateCheck(folder);
  if (options.update) return RunUpdate(folder);
  return RunCollectAndExport(folder, options);
}
