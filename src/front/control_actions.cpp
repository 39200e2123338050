#include "front/control_actions.h"

#include <QDir>

#include "context/context.h"
#include "front/ui.h"
#include "text/text.h"

namespace rivulo {

namespace {

const QString kAddressBox = QStringLiteral("Text2");
const QString kCsvPathBox = QStringLiteral("Text1");
const QString kAppParametersButton = QStringLiteral("Command15");
// Enabled again by the own-shop query, not by the end of the run.
const QString kCategoryImportButton = QStringLiteral("Command13");

void SetControlsEnabled(Ui& ui, const QStringList& controls, bool enabled) {
  for (const QString& name : controls) ui.SetEnabled(name, enabled);
}

// Disables controls and can put back what they were.
class DisabledControls {
 public:
  DisabledControls(Ui& ui, const QStringList& controls) : ui_(ui), controls_(controls) {
    for (const QString& name : controls_) before_ << ui_.Enabled(name);
    SetControlsEnabled(ui_, controls_, false);
  }
  void Restore() {
    for (int i = 0; i < controls_.size(); ++i) ui_.SetEnabled(controls_.at(i), before_.at(i));
  }

 private:
  Ui& ui_;
  const QStringList& controls_;
  QList<bool> before_;
};

// The count label follows the list while an action fills it.
class CountLabel {
 public:
  CountLabel(AppContext& ctx, Ui& ui)
      : connection_(QObject::connect(&ctx.items, &ItemList::CountChanged, [&ui](int count) {
          ui.SetText(QStringLiteral("Label8"), ItemList::CountLabel(count));
        })) {}
  ~CountLabel() { QObject::disconnect(connection_); }

 private:
  QMetaObject::Connection connection_;
};

Layout SelectedLayout(const Ui& ui) {
  if (ui.Checked(QStringLiteral("Option3"))) return Layout::Assistant5;
  if (ui.Checked(QStringLiteral("Option2"))) return Layout::Paipai;
  return Layout::Assistant4;
}

// The export options as the main window's controls hold them now, without
// the values of the settings windows.
ExportOptions OptionsOfControls(const Ui& ui) {
  ExportOptions o;
  o.layout = SelectedLayout(ui);
  o.csvPath = ui.Text(kCsvPathBox);
  o.price.adjustPrice = ui.Checked(QStringLiteral("Check1"));
  o.price.percent = ui.Text(QStringLiteral("Text13"));
  o.price.decimals = ui.Text(QStringLiteral("Text14"));
  o.price.uniformStock = ui.Checked(QStringLiteral("Check2"));
  o.price.stock = ui.Text(QStringLiteral("Text15"));
  o.pictures.onlyPictureSpace = ui.Checked(QStringLiteral("Check3"));
  o.pictures.watermark = ui.Checked(QStringLiteral("Check4"));
  o.pictures.noDescriptionPictures = ui.Checked(QStringLiteral("Check6"));
  o.replace = ui.Checked(QStringLiteral("Check5"));
  o.removeLinks = ui.Checked(QStringLiteral("Check8"));
  o.ownShop.categories = ui.Text(QStringLiteral("Text11"));
  o.ownShop.location = ui.Text(QStringLiteral("Text12"));
  o.ownShop.postage = ui.Text(QStringLiteral("Text9"));
  o.ownShop.nick = ui.Text(QStringLiteral("Text8"));
  return o;
}

}  // namespace

const QStringList& ControlsDisabledBy(WindowAction action) {
  // The controls that would disturb each action while it runs. The window
  // starts one action at a time; an action not named here disables nothing
  // of its own (it is short, or shows its own window).
  static const QStringList kNone;
  static const QStringList kAdd = {
      QStringLiteral("Command2"),  QStringLiteral("Command3"),  QStringLiteral("Command7"),
      QStringLiteral("Command9"),  QStringLiteral("Command11"), QStringLiteral("Command12"),
      QStringLiteral("Command14"), kAppParametersButton,        kAddressBox};
  // The import leaves the address box usable.
  static const QStringList kImport = {
      QStringLiteral("Command2"),  QStringLiteral("Command3"),  QStringLiteral("Command9"),
      QStringLiteral("Command11"), QStringLiteral("Command12"), QStringLiteral("Command7"),
      QStringLiteral("Command14"), kAppParametersButton};
  // From the export's preparation to its end the entries of the list and the
  // options cannot change.
  static const QStringList kExport = {
      QStringLiteral("Command2"),  QStringLiteral("Command3"),  QStringLiteral("Command4"),
      QStringLiteral("Command5"),  QStringLiteral("Command6"),  QStringLiteral("Command7"),
      QStringLiteral("Command9"),  QStringLiteral("Command10"), QStringLiteral("Command11"),
      QStringLiteral("Command12"), kCategoryImportButton,       QStringLiteral("Command14"),
      kAppParametersButton,        QStringLiteral("Check1"),    QStringLiteral("Check2"),
      QStringLiteral("Check3"),    QStringLiteral("Check4"),    QStringLiteral("Check5"),
      QStringLiteral("Check6"),    QStringLiteral("Check8"),    QStringLiteral("Option1"),
      QStringLiteral("Option2"),   QStringLiteral("Option3"),   QStringLiteral("Text13"),
      QStringLiteral("Text14"),    QStringLiteral("Text15"),
  };
  static const QStringList kOwnShopQuery = {QStringLiteral("Command10"), kCategoryImportButton};
  switch (action) {
    case WindowAction::Add:
      return kAdd;
    case WindowAction::Import:
      return kImport;
    case WindowAction::Export:
      return kExport;
    case WindowAction::OwnShopQuery:
      return kOwnShopQuery;
    case WindowAction::AddressExport:
    case WindowAction::ChooseCsvFile:
    case WindowAction::CategoryImport:
    case WindowAction::UpdateCheck:
    case WindowAction::WatermarkSettings:
    case WindowAction::AppParameters:
    case WindowAction::ReplacementSettings:
    case WindowAction::DeleteSelected:
    case WindowAction::ClearList:
    case WindowAction::Help:
    case WindowAction::ServiceSite:
      break;
  }
  return kNone;
}

void SetControlsEnabled(Ui& ui, WindowAction action, bool enabled) {
  SetControlsEnabled(ui, ControlsDisabledBy(action), enabled);
}

void ShowStatus(Ui& ui, const QString& text) { ui.SetText(QStringLiteral("Label6"), text); }

ExportOptions ExportOptionsFromControls(AppContext& ctx, const Ui& ui) {
  ExportOptions o = OptionsOfControls(ui);
  if (o.replace) o.pairs = ctx.pairsInForce();
  return o;
}

AddResult RunAdd(AppContext& ctx, Ui& ui) {
  AddRequest request;
  request.address = ui.Text(kAddressBox);
  request.mode = CollectionModeOf(ui.Text(QStringLiteral("Combo1")));
  DisabledControls disabled(ui, ControlsDisabledBy(WindowAction::Add));
  const CountLabel count(ctx, ui);
  const AddResult result = CollectAddresses(ctx, request, [&](const AddProgress& progress) {
    // The default CSV path comes before the final status line.
    if (progress.phase == AddProgress::Phase::Done) ui.SetText(kCsvPathBox, DefaultCsvPath(ctx));
    ShowStatus(ui, AddStatusText(progress));
  });
  switch (result.outcome) {
    case AddResult::Outcome::AddressRefused:
      // Nothing happened: the controls are as they were.
      disabled.Restore();
      ui.Focus(kAddressBox);
      break;
    case AddResult::Outcome::NoCredential:
      // New App parameters are the way out; they take effect at the next start.
      ui.SetEnabled(kAppParametersButton, true);
      break;
    case AddResult::Outcome::Done:
      SetControlsEnabled(ui, WindowAction::Add, true);
      break;
  }
  return result;
}

ImportResult RunImport(AppContext& ctx, Ui& ui) {
  const QString path = ctx.prompts.OpenFileName(kAddressFileFilter);
  if (path.isEmpty() || !TrimBlanks(path).contains(QLatin1String("txt"))) {
    ImportResult nothing;
    nothing.outcome = ImportResult::Outcome::NotAnAddressFile;
    return nothing;
  }
  SetControlsEnabled(ui, WindowAction::Import, false);
  const CountLabel count(ctx, ui);
  const ImportResult result = ImportAddresses(ctx, {path});
  // A failed credential check has told the user; the buttons stay off until
  // a restart brings working App parameters.
  if (result.outcome == ImportResult::Outcome::NoCredential) return result;
  // A file too large was refused and told: the buttons come back as they were.
  if (result.outcome == ImportResult::Outcome::TooLarge) {
    SetControlsEnabled(ui, WindowAction::Import, true);
    return result;
  }
  ui.SetText(kCsvPathBox, DefaultCsvPath(ctx));
  SetControlsEnabled(ui, WindowAction::Import, true);
  return result;
}

void RunAddressExport(AppContext& ctx, Ui&) {
  ExportAddresses(ctx, ctx.prompts.SaveFileName(kAddressFileFilter));
}

ExportResult RunExport(AppContext& ctx, Ui& ui) {
  DisabledControls disabled(ui, ControlsDisabledBy(WindowAction::Export));
  // The replacement pairs and the watermark in force now are those of the
  // whole run. The settings windows that hold them wait while it runs, but
  // one can still be closed, which would hand the values back to the saved
  // files in the middle of the run.
  ExportOptions atStart = ExportOptionsFromControls(ctx, ui);
  if (atStart.pictures.watermark)
    atStart.watermark = std::make_shared<const Watermark>(ctx.watermarkInForce());
  const ExportResult result = ExportItems(
      ctx,
      [&ui, &atStart] {
        ExportOptions now = OptionsOfControls(ui);
        now.pairs = atStart.pairs;
        now.watermark = atStart.watermark;
        return now;
      },
      [&ui](const ExportProgress& progress) { ShowStatus(ui, ExportStatusText(progress)); });
  if (result.stop == ExportResult::Stop::WrongExtension) {
    // Refused before anything happened: the controls are as they were, and
    // the export button is usable again.
    disabled.Restore();
    ui.SetEnabled(QStringLiteral("Command12"), true);
    ui.Focus(kCsvPathBox);
    return result;
  }
  // The category import stays off until the own-shop query enables it.
  for (const QString& control : ControlsDisabledBy(WindowAction::Export))
    if (control != kCategoryImportButton) ui.SetEnabled(control, true);
  return result;
}

void RunChooseCsvFile(AppContext& ctx, Ui& ui) {
  const QString chosen = ctx.prompts.SaveFileName(QStringLiteral("CSV文件(*.csv)|*.csv"));
  if (!TrimBlanks(chosen).contains(QLatin1String("csv"))) return;
  ui.SetText(kCsvPathBox, QDir::toNativeSeparators(chosen));
}

}  // namespace rivulo
