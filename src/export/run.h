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

#include "export/options.h"
#include "platform/priceoptions.h"
#include "settings/replacement.h"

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
    WriteFailed,  // a file of the pack refused a write; `path` names it
    Closed,       // the program was closed during the run
  };
  int items = 0;       // entries of the list
  int exported = 0;    // rows written
  int failed = 0;      // items that went to the failure list, those not reached included
  int notReached = 0;  // entries after an early stop
  QList<PictureFailure> failedPictures;
  Stop stop = Stop::None;
  QString path;  // the file or folder a stop names

  bool StoppedBeforeFirstItem() const {
    return stop == Stop::WrongExtension || stop == Stop::FolderNotMade ||
           stop == Stop::CsvNotCreated;
  }
  // Every item a row, every picture stored, no early stop.
  bool Complete() const { return stop == Stop::None && failed == 0 && failedPictures.isEmpty(); }
};

// Runs the export from the start to its closing message.
ExportResult ExportItems(AppContext& context, const ExportOptionsSource& options,
                         const ExportProgressCallback& progress = {});

// Names of the files the run writes into the picture folder.
inline const QString kPictureReportName = QStringLiteral("未下载成功的图片.txt");

}  // namespace rivulo
