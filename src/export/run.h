// The export run ("制作复制数据"): every entry of the item list becomes one
// row of a CSV data pack, or one line of the failure list, with the item's
// pictures downloaded into the picture folder beside the CSV file.
#pragma once

#include <QString>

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

// One run text: the page of the service folder on the primary host, with a
// fresh random query so that no cache answers.
QString FetchRunServiceText(AppContext& context, const QString& page);

// Runs the export from the click to its closing message. The options are
// read from the context's Ui when each step needs them; the CSV path
// (Text1) once at the start.
void RunExport(AppContext& context);

// "CSV文件位置": the save dialog with the filter "CSV文件(*.csv)|*.csv"; a chosen
// name holding "csv" becomes the CSV path (Text1, whose own check then runs),
// anything else and a cancelled dialog leave the path as it is.
void RunChooseCsvFile(AppContext& context);

}  // namespace rivulo
