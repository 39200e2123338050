// rivulo-cli: the main window's add, import and export actions without a
// window. It runs the start-up sequence, fills the item list from the item
// sources in the order given and runs the export with the options of its
// command line; it writes the same files, and takes its exit status from
// what the actions report.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

#include "cli_options.h"
#include "cli_ui.h"
#include "collect/collect.h"
#include "export/run.h"
#include "shell/context.h"
#include "shell/startup.h"
#include "web/files.h"

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

enum Exit { kAllExported = 0, kSomeLost = 1, kUsage = 2, kNoCredential = 3 };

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

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));

  rivulo::CliOptions options;
  QString error;
  if (!rivulo::ParseCliArguments(args, options, &error)) return Usage(error);
  if (options.help) {
    Write(stdout, rivulo::CliUsage());
    return kAllExported;
  }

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
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("rivulo-cli"));

  // As the window: the executable's folder unless RIVULO_APP_DIR names another.
  QString folder = options.appDir.isEmpty() ? rivulo::ApplicationFolder() : options.appDir;
  folder = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
  if (!rivulo::CheckApplicationFolder(folder, &error)) return Usage(error);
  if (!CheckCsvPath(options.csvPath, &error)) return Usage(error);
  if (!CheckImportFiles(options.sources, &error)) return Usage(error);
  rivulo::SetApplicationFolder(folder);

  const rivulo::Config config = rivulo::Config::Load(folder);
  rivulo::CliUi ui(
      config.ItemHost(), [](const QString& text) { Write(stdout, text); },
      [](const QString& text) { Write(stderr, text); }, isatty(fileno(stdout)) != 0,
      TerminalWidth());
  rivulo::AppContext ctx(ui, folder, config);

  rivulo::RunStartup(ctx);

  // Whether the item sources put everything they met into the list.
  bool sourcesComplete = true;
  for (const rivulo::CliSource& source : options.sources) {
    if (source.kind == rivulo::SourceKind::Import) {
      const rivulo::ImportResult imported = rivulo::ImportAddresses(ctx, {source.value});
      if (imported.outcome == rivulo::ImportResult::Outcome::NoCredential) {
        ui.EndProgress();
        return kNoCredential;
      }
      sourcesComplete = sourcesComplete && imported.overflow == 0 && !imported.overflowLost;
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
    sourcesComplete = sourcesComplete && added.Complete() && !added.overflowLost;
  }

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

  if (result.StoppedBeforeFirstItem()) return kUsage;
  if (!result.Complete() || !sourcesComplete) return kSomeLost;
  return kAllExported;
}
