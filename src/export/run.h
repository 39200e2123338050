// The export run ("制作复制数据"): every entry of the item list becomes one
// row of a CSV data pack, or one line of the failure list, with the item's
// pictures downloaded into the picture folder beside the CSV file.
//
// The run is told what to do by typed values and says what it did in one:
// the options come from an options source asked whenever a step needs them
// (the window reads its fields then, so the own-shop fields stay live while
// the run goes on), progress goes to a callback, and the result counts what
// was exported, what failed, which pictures could not be stored and why the
// run stopped early, if it did. Messages go to the context's prompts.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "export/options.h"
#include "export/paths.h"
#include "platform/priceoptions.h"
#include "settings/replacement.h"
#include "watermark/render.h"

namespace rivulo {

class AppContext;

// The four texts the companion web service supplies for each run, each the
// whole answer of one page ("" when the page did not answer).
struct RunServiceTexts {
  QString skuFieldList;        // "/copy_s1.asp"
  QString pictureTagMarker;    // "/copy_s2.asp"
  QString mainFieldList;       // "/copy_s3.asp"
  QString pictureSpaceMarker;  // "/copy_s6.asp"
};

// Every option of a run.
struct ExportOptions {
  Layout layout = Layout::Assistant4;
  QString csvPath;  // read once, at the start
  PriceOptions price;
  PictureOptions pictures;
  bool replace = false;      // apply `pairs` to descriptions
  bool removeLinks = false;  // remove item links from descriptions
  OwnShop ownShop;
  ReplacementPairs pairs;  // the replacement pairs in force
  // The watermark of "使用水印", loaded once; when the source leaves it
  // empty the run loads the one in force once, at its first picture.
  std::shared_ptr<const Watermark> watermark;
};
using ExportOptionsSource = std::function<ExportOptions()>;

// Where the run is.
struct ExportProgress {
  enum class Phase { Preparing, Item, Picture, Done };
  Phase phase = Phase::Preparing;
  int items = 0;     // entries of the list
  int item = 0;      // the entry being exported, from 1
  int pictures = 0;  // pictures of that entry
  int picture = 0;   // the picture being downloaded, from 1
  int exported = 0;  // Done: rows written
  int failed = 0;    // Done: failure-list lines
};
using ExportProgressCallback = std::function<void(const ExportProgress&)>;

// The status line of the frame "导出过程提示" for a progress report.
QString ExportStatusText(const ExportProgress& progress);

// A picture that could not be stored, after its retry.
struct PictureFailure {
  QString item;     // the item's page address
  QString picture;  // the picture's address
  QString reason;   // why no answer came (Http::LastFailure); "" when the host answered
};

struct ExportResult {
  enum class Stop {
    None,
    WrongExtension,  // the CSV path does not end in ".csv"; nothing touched
    FolderNotMade,   // the picture folder (and so the failure list) cannot be made
    CsvNotCreated,
    Locked,       // another run is making the same pack; nothing touched
    WriteFailed,  // a file of the pack refused a write; `path` names it
    Closed,       // the program was closed during the run
  };
  int items = 0;       // entries of the list
  int exported = 0;    // rows written
  int failed = 0;      // items that went to the failure list, those not reached included
  int notReached = 0;  // entries after an early stop
  // Failed entries whose line the failure list did not take (a full disk):
  // they are in no file, only counted here and in the closing message.
  int unrecorded = 0;
  // Pictures whose watermarked JPEG could not be written: they keep their
  // downloaded bytes and are in the picture report.
  int watermarkFailed = 0;
  QList<PictureFailure> failedPictures;
  Stop stop = Stop::None;
  QString path;  // the file or folder a stop names

  bool StoppedBeforeFirstItem() const {
    return stop == Stop::WrongExtension || stop == Stop::FolderNotMade ||
           stop == Stop::CsvNotCreated || stop == Stop::Locked;
  }
  // Every item a row, every picture stored, no early stop.
  bool Complete() const { return stop == Stop::None && failed == 0 && failedPictures.isEmpty(); }
};

// What the run asks of the disk of the data pack. Left empty, every write
// is tried and the free space is what the file system reports; tests give a
// small disk here.
struct ExportDisk {
  // Whether `bytes` more may be written to the file at `path`.
  std::function<bool(const QString& path, qint64 bytes)> mayWrite;
  // The bytes free on the disk that holds `folder`.
  std::function<qint64(const QString& folder)> freeBytes;
};

// Runs the export from the start to its closing message.
ExportResult ExportItems(AppContext& context, const ExportOptionsSource& options,
                         const ExportProgressCallback& progress = {}, const ExportDisk& disk = {});

// The lock beside the CSV file: one run per pack at a time.
inline QString ExportLockPath(const QString& csvPath) { return csvPath + QLatin1String(".lock"); }

}  // namespace rivulo
