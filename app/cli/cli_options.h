// The command line of the headless command rivulo-cli: item sources in the
// order given, the layout, the CSV path and the export options that the
// main window offers as controls. Parsing never touches the file system
// except to test the application folder (CheckApplicationFolder).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "collect/collect.h"
#include "export/run.h"
#include "files/folders.h"
#include "net/address.h"

namespace rivulo {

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

  // Unset options leave the option as the window starts with it.
  std::optional<QString> pricePercent;  // 价格调整, percent
  std::optional<QString> decimals;      // 价格调整, 保留小数位
  std::optional<QString> stock;         // 库存调整
  bool replace = false;                 // 使用替换
  bool removeLinks = false;             // 去掉商品链接
  bool noDescriptionPictures = false;   // 不下载描述图片
  bool onlyPictureSpace = false;        // 只下载淘宝空间图片
  bool watermark = false;               // 使用水印
  std::optional<QString> postageId;     // 邮费模板ID
  std::optional<QString> location;      // 所在地
  std::optional<QString> sellerCids;    // own shop category ids
  std::optional<QString> sellerNick;    // 掌柜名

  // The own-shop query ("查 询") before the export, and the categories then
  // imported ("商品导入到选择的类目") by name.
  std::optional<QString> ownShop;
  QStringList ownCategories;
  // Prints the published version and whether it is newer; nothing else runs.
  bool updateCheck = false;
  // "软件升级" without a window: the updater of the published version is
  // downloaded, verified and started; nothing else runs.
  bool update = false;
};

// Parses the arguments after the program name. Options take their value as
// the next argument (whatever it begins with) or after "="; an option given
// twice takes both values in turn. False with a one-line `error` on the
// first argument refused in the order given (an unknown option, a missing
// or malformed value), else on a missing required option (--help alone is
// always valid).
// The addresses of --item, --shop and --category are checked with the
// address reader's default settings unless `checkAddresses` is false (the
// command checks them with the settings of its application folder, by
// CheckSourceAddresses, once it has read them).
bool ParseCliArguments(const QStringList& args, CliOptions& out, QString* error,
                       bool checkAddresses = true);

// Why the add action would refuse a source's address before fetching
// anything ("" when it would not): the reader knows none of it and it is
// no plain "http://" address (with "id=" for an item).
QString SourceAddressProblem(const CliSource& source, const AddressReaderOptions& options);
// False with `error` naming the option and the address of the first source
// the add action would refuse.
bool CheckSourceAddresses(const QList<CliSource>& sources, const AddressReaderOptions& options,
                          QString* error);


// The add action's collection mode of an item source (not of an import).
CollectionMode CollectionModeOf(SourceKind kind);

// The export options of the command line; options not given keep the values
// the window starts with. The replacement pairs are left to the caller.
ExportOptions ExportOptionsOf(const CliOptions& options);

// The --help text.
QString CliUsage();

}  // namespace rivulo
