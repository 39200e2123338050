// Filling the item list: the add action (one item, a whole shop or one shop
// category) and the address file import and export.
//
// The actions take a typed request, report progress through a callback and
// say in a typed result what they did: what was added, the duplicates, the
// overflow written for a later import, the list pages that could not be
// read. Messages go to the context's prompts; nothing is read from a control.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "net/address.h"

namespace rivulo {

class AppContext;

// The add action's collection modes ("单件商品", "整个店铺", "店铺分类").
enum class CollectionMode { Item, Shop, Category };
// The mode a text of the mode list selects: "单件商品" and "整个店铺"
// exactly, any other text the category mode.
CollectionMode CollectionModeOf(const QString& text);

struct AddRequest {
  CollectionMode mode = CollectionMode::Item;
  QString address;
};

struct AddProgress {
  enum class Phase { Collecting, Overflow, Done };
  Phase phase = Phase::Collecting;
  long long pages = 0;       // Overflow: the page count of the walk
  long long page = 0;        // Overflow: the page being read
  long long overflow = 0;    // addresses written to the overflow file
  long long added = 0;       // Done: the added counter (overflow included)
  long long duplicates = 0;  // Done
  int entries = 0;           // Done: entries of the list
};
using AddProgressCallback = std::function<void(const AddProgress&)>;

// The status line for a progress report of the add action.
QString AddStatusText(const AddProgress& progress);

struct AddResult {
  enum class Outcome {
    Done,
    AddressRefused,  // the address checks refused it; nothing happened
    NoCredential,    // no App credential works ("淘宝APP参数错误！！")
  };
  Outcome outcome = Outcome::Done;
  // AddressRefused: why the text names nothing the action can add.
  AddressRefusal refusal = AddressRefusal::None;
  long long added = 0;  // entries appended
  long long duplicates = 0;
  long long overflow = 0;  // addresses written (or meant) for the overflow file
  QString overflowFile;
  bool overflowLost = false;  // the overflow file refused its lines
  QStringList unreadPages;    // list pages that stayed unreadable after their retry
  QString unreadPagesFile;    // where their addresses went ("" when none)

  // Nothing the walk met was left out of the list.
  bool Complete() const {
    return outcome == Outcome::Done && overflow == 0 && unreadPages.isEmpty();
  }
};

// "添加网址".
AddResult CollectAddresses(AppContext& ctx, const AddRequest& request,
                           const AddProgressCallback& progress = {});

struct ImportRequest {
  QString file;  // the address file
};

struct ImportResult {
  // TooLarge: the file is past collect/address_file_bytes (the user is told).
  enum class Outcome { Done, NotAnAddressFile, NoCredential, TooLarge };
  Outcome outcome = Outcome::Done;
  int added = 0;
  int overflow = 0;  // addresses beyond the limit, written to `overflowFile`
  QString overflowFile;
  bool overflowLost = false;
};

// "导入网址": appends the items of an address file; a name without "txt" is
// no address file.
ImportResult ImportAddresses(AppContext& ctx, const ImportRequest& request);

// "导出网址": writes the list to `file` as one item page address per line;
// a name without "txt" writes nothing. False when nothing was written.
bool ExportAddresses(AppContext& ctx, const QString& file);

// The default CSV path after an add or an import: the application folder,
// the separator, year, month, day, hour and minute of the local clock
// without leading zeros, then ".csv".
QString DefaultCsvPath(const AppContext& ctx);

// Names of the collection messages and files, shared with the tests.
inline const QString kAddOverflowFile = QStringLiteral("超出的网址.txt");
inline const QString kUnreadPagesFile = QStringLiteral("未读取成功的列表页.txt");
inline const QString kAddressFileFilter = QStringLiteral("商品网址文件(*.txt)|*.txt");

// The message that reports what a walk or an import left out for its caps:
// list pages not read (of `pageCount`) and addresses the full overflow file
// did not take. Each part only when its count is above 0.
QString CapReport(long long pageCount, long long pagesNotRead, long long notWritten);

// At most this many new entries per add action and per import.
constexpr int kAddLimit = 2000;
constexpr int kImportLimit = 1000;

}  // namespace rivulo
