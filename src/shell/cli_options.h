// The command line of the headless command rivulo-cli: item sources in the
// order given, the layout, the CSV path and the export options that the
// main window offers as controls. Parsing never touches the file system
// except to test the application folder (CheckApplicationFolder).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace rivulo {

class Ui;

// Where the item list is filled from; the first three are the add action's
// collection modes, the last the address import.
enum class SourceKind { Item, Shop, Category, Import };

struct CliSource {
  SourceKind kind;
  QString value;  // an address, or the address file of an import
};

enum class CliLayout { Taobao4, Taobao5, Paipai };

struct CliOptions {
  bool help = false;
  QString appDir;  // empty: the executable's folder
  QList<CliSource> sources;
  CliLayout layout = CliLayout::Taobao4;
  QString csvPath;

  // Unset options leave the control as the window starts with it.
  std::optional<QString> pricePercent;  // Check1, Text13
  std::optional<QString> decimals;      // Check1, Text14
  std::optional<QString> stock;         // Check2, Text15
  bool replace = false;                 // Check5
  bool removeLinks = false;             // Check8
  bool noDescriptionPictures = false;   // Check6
  bool onlyPictureSpace = false;        // Check3
  bool watermark = false;               // Check4
  std::optional<QString> postageId;     // Text9
  std::optional<QString> location;      // Text12
  std::optional<QString> sellerCids;    // Text11
  std::optional<QString> sellerNick;    // Text8

  // The own-shop query ("查 询") before the export, and the categories then
  // imported ("商品导入到选择的类目") by name.
  std::optional<QString> ownShop;
  QStringList ownCategories;
  // Prints the published version and whether it is newer; nothing else runs.
  bool updateCheck = false;
};

// Parses the arguments after the program name. Options take their value as
// the next argument or after "=". False with a one-line `error` on an
// unknown option, a missing or malformed value, or a missing required
// option (--help alone is always valid).
bool ParseCliArguments(const QStringList& args, CliOptions& out, QString* error);

// False with a one-line `error` when `folder` is not an existing folder the
// program can write into; `role` names it in the error ("CSV folder").
// Leaves nothing behind.
bool CheckWritableFolder(const QString& folder, const QString& role, QString* error);
inline bool CheckApplicationFolder(const QString& folder, QString* error) {
  return CheckWritableFolder(folder, QStringLiteral("application folder"), error);
}

// The combo Combo1 text that selects the collection mode of an add.
QString CollectionModeText(SourceKind kind);
// The option button of a layout: Option1 4.x, Option3 5.x, Option2 Paipai.
QString LayoutControl(CliLayout layout);

// Sets the export option controls as a user of the window would.
void ApplyExportOptions(const CliOptions& options, Ui& ui);

// The --help text.
QString CliUsage();

}  // namespace rivulo
