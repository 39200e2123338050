#include "export/run.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringEncoder>
#include <QTimer>

#include "export/adjust.h"
#include "export/layouts.h"
#include "export/mainvalues.h"
#include "export/options.h"
#include "export/paths.h"
#include "export/pictures.h"
#include "settings/replacement.h"
#include "shell/context.h"
#include "watermark/picturefile.h"
#include "web/files.h"
#include "web/service.h"
#include "web/text.h"

namespace rivulo {

QString FetchRunServiceText(AppContext& context, const QString& page) {
  const QString address =
      ServiceFolderPage(context.config.PrimaryHost(), TrimBlanks(context.serviceFolder), page) +
      QLatin1String("?it=") + context.RandomQuery(1000000);
  return context.http.FetchPageText(address, kLongWait);
}

namespace {

// The controls a run disables from its preparation to its end; the entries
// of the list cannot change meanwhile.
const QStringList& RunControls() {
  static const QStringList kControls = {
      QStringLiteral("Command2"),  QStringLiteral("Command3"),  QStringLiteral("Command4"),
      QStringLiteral("Command5"),  QStringLiteral("Command6"),  QStringLiteral("Command7"),
      QStringLiteral("Command9"),  QStringLiteral("Command10"), QStringLiteral("Command11"),
      QStringLiteral("Command12"), QStringLiteral("Command13"), QStringLiteral("Command14"),
      QStringLiteral("Command15"), QStringLiteral("Check1"),    QStringLiteral("Check2"),
      QStringLiteral("Check3"),    QStringLiteral("Check4"),    QStringLiteral("Check5"),
      QStringLiteral("Check6"),    QStringLiteral("Check8"),    QStringLiteral("Option1"),
      QStringLiteral("Option2"),   QStringLiteral("Option3"),   QStringLiteral("Text13"),
      QStringLiteral("Text14"),    QStringLiteral("Text15"),
  };
  return kControls;
}

// Enabled again by the own-shop query, not by the end of the run.
const QString kCategoryImportButton = QStringLiteral("Command13");

const QString kWrongExtension = QStringLiteral("文件名要‘.csv’为扩展名");
const QString kAllDone = QStringLiteral("下载完成。");
const QString kSomeFailed = QStringLiteral(
    "有部分商品没有下载成功，请到：未下载成功的商品网址.txt查看，可用‘导入网址’重新导入");
const QString kCsvNotCreated = QStringLiteral("无法创建CSV文件：");
const QString kFolderNotCreated = QStringLiteral("无法创建图片文件夹：");

// "使用水印": a stored description picture gets the watermark in force. A
// picture left alone (too large, a PNG, not stored) stays as downloaded; one
// whose JPEG cannot be written keeps its downloaded bytes.
void WatermarkDescriptionPicture(AppContext& context, const QString& storedPath) {
  WatermarkPictureFile(storedPath, context.watermarkInForce(),
                       context.config.Text(QStringLiteral("watermark/statistics_host")));
}

// Waits, with the window alive, until the file system knows `path` or the
// limit passes. The check runs on a timer inside the event loop: the wait
// costs no processor time.
bool WaitForPath(const QString& path, std::chrono::milliseconds limit) {
  if (PathExists(path)) return true;
  if (limit.count() <= 0) return false;
  QEventLoop loop;
  QTimer check;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (PathExists(path)) loop.quit();
  });
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  check.start(std::chrono::milliseconds(20));
  deadline.start(limit);
  loop.exec();
  return PathExists(path);
}

class ExportRun {
 public:
  explicit ExportRun(AppContext& context) : ctx_(context), ui_(context.ui) {}

  void Run() {
    if (!Prepare()) return;
    for (int i = 0; i < ctx_.items.Count(); ++i) ExportItem(i);
    Finish();
  }

 private:
  // The start of the run; false when it ends before the first item.
  bool Prepare();
  void ExportItem(int index);
  void RestoreControls();
  void Finish();

  // Per item.
  void DownloadMainPictures(const QStringList& pieces, int itemNumber, int pictureCount);
  void DownloadDescriptionPictures(const QStringList& addresses, int itemNumber, int firstNumber,
                                   int pictureCount);
  QString PaipaiRowAndDescriptionFile(const QStringList& mainValues, const QStringList& pieces);
  void PictureStatus(int itemNumber, int pictureCount, int pictureNumber);

  bool WriteCsv(const QString& text);
  void WriteFailure(const QString& line);
  QString Retry(const std::function<QString()>& read) {
    return ctx_.top().RetryWithEachCredential(read);
  }

  AppContext& ctx_;
  Ui& ui_;

  QString csvPath_;
  QString csvFolder_;
  QString pictureFolder_;
  QFile csv_;
  QFile failures_;
  RunServiceTexts texts_;
  int succeeded_ = 0;
  int failed_ = 0;

  // The item being exported.
  QString id_;
  CleanedTitle title_;
  QString titleFolderName_;
  QString description_;
  QHash<QString, QString> paipaiTypes_;  // address → type code of its download
  RunNames names_;
  // Description pictures past the cap of their item, not downloaded: the
  // items and their count, told at the end of the run.
  QStringList itemsWithPicturesLeftOut_;
  int picturesLeftOut_ = 0;
};

bool ExportRun::Prepare() {
  ui_.SetEnabled(QStringLiteral("Command12"), false);
  // The save dialog of some platforms gives "/" separators; the folder
  // rules below look for the platform's own.
  const QString typed = QDir::toNativeSeparators(ui_.Text(QStringLiteral("Text1")));
  if (!typed.endsWith(QLatin1String(".csv"))) {
    ui_.Message(kWrongExtension);
    ui_.Focus(QStringLiteral("Text1"));
    ui_.SetEnabled(QStringLiteral("Command12"), true);
    return false;
  }
  csvFolder_ = CsvFolder(typed, ctx_.folder);
  pictureFolder_ = PictureFolder(typed, ctx_.folder);
  // A bare file name lies in the application folder, beside its pictures,
  // whatever the working directory is.
  csvPath_ = typed.contains(PathSeparator()) ? typed
                                             : JoinPath(csvFolder_, NameFromPath(typed, true));
  if (!PathExists(pictureFolder_)) MakeFolder(pictureFolder_);

  for (const QString& control : RunControls()) ui_.SetEnabled(control, false);
  succeeded_ = 0;
  failed_ = 0;

  // The failure list lives in the picture folder: without the folder every
  // failed item would be lost without a trace, so the run stops here.
  failures_.setFileName(JoinPath(pictureFolder_, kFailureListName));
  if (!QFileInfo(pictureFolder_).isDir() ||
      !failures_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    RestoreControls();
    ui_.Message(kFolderNotCreated + pictureFolder_);
    return false;
  }

  texts_.skuFieldList = FetchRunServiceText(ctx_, QStringLiteral("/copy_s1.asp"));

  csv_.setFileName(csvPath_);
  // Unbuffered: a record is on disk, or known not to be, when write returns.
  if (!csv_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
      csv_.write("\xFF\xFE", 2) != 2 || !csv_.flush()) {
    // Rows that cannot be written would be counted as exported: stop before
    // the first item instead.
    csv_.close();
    failures_.close();
    RestoreControls();
    ui_.Message(kCsvNotCreated + csvPath_);
    return false;
  }

  ui_.SetStatus(QStringLiteral("开始下载商品内容..."));
  texts_.pictureTagMarker = FetchRunServiceText(ctx_, QStringLiteral("/copy_s2.asp"));
  texts_.mainFieldList = FetchRunServiceText(ctx_, QStringLiteral("/copy_s3.asp"));
  texts_.pictureSpaceMarker = FetchRunServiceText(ctx_, QStringLiteral("/copy_s6.asp"));
  return true;
}

// A record that cannot be written whole (a full disk) is taken back out, so
// the file never ends in half a row.
bool ExportRun::WriteCsv(const QString& text) {
  QStringEncoder encoder(QStringConverter::Utf16LE);
  const QByteArray bytes = encoder.encode(text);
  const qint64 before = csv_.pos();
  if (csv_.write(bytes) == bytes.size() && csv_.flush()) return true;
  csv_.resize(before);
  csv_.seek(before);
  return false;
}

void ExportRun::WriteFailure(const QString& line) {
  failures_.write(GbkLine(line));
  failures_.flush();
}

void ExportRun::PictureStatus(int itemNumber, int pictureCount, int pictureNumber) {
  ui_.SetStatus(QStringLiteral("共%1件商品，正在下载第%2件商品，共需下载%3张图片，正在下载第%4张")
                    .arg(ctx_.items.Count())
                    .arg(itemNumber)
                    .arg(pictureCount)
                    .arg(pictureNumber));
}

void ExportRun::ExportItem(int index) {
  TopClient& top = ctx_.top();
  const int itemNumber = index + 1;
  ctx_.items.SetSelected(index, true);
  ui_.SetStatus(QStringLiteral("共%1件商品，正在下载第%2件商品").arg(ctx_.items.Count()).arg(itemNumber));

  const QString entry = ctx_.items.At(index);
  id_ = TrimBlanks(ItemList::EntryId(entry));
  QString title = CleanText(ItemList::EntryTitle(entry));

  // A fresh pair every seven items spreads the calls over the pool.
  if (index % 7 == 0) top.PickRandomCredential();
  if (index == 0) WriteCsv(HeaderText(SelectedLayout(ui_)));

  // Title.
  if (TrimBlanks(title).isEmpty())
    title = CleanText(Retry([&] { return top.ReadItemFields(id_, QStringLiteral("title")); }));
  title_ = TitleCleanUp(title);
  titleFolderName_ = names_.ItemFolder(TitleFolderName(title_.shortTitle, id_), id_);

  // Location.
  const QString location = DecodeEntities(
      CleanText(Retry([&] { return top.ReadItemFields(id_, QStringLiteral("location")); })));
  const QString state = TextBetween(location, QStringLiteral("<state>"), QStringLiteral("</state>"));
  const QString city = TextBetween(location, QStringLiteral("<city>"), QStringLiteral("</city>"));

  // Pictures.
  const Layout layout = SelectedLayout(ui_);
  const QString itemEntries = PictureEntries(
      DecodeEntities(Retry([&] {
        return top.ReadItemFields(id_, QStringLiteral("item_img.position,item_img.url"));
      })),
      QStringLiteral("</item_img>"), layout);
  const QString propertyEntries = PictureEntries(
      DecodeEntities(Retry([&] {
        return top.ReadItemFields(id_, QStringLiteral("prop_img.properties,prop_img.url"));
      })),
      QStringLiteral("</prop_img>"), layout);
  const MainPictures main = MainPicturesOf(itemEntries, propertyEntries, layout);

  // Stock-keeping units.
  const QString skuText =
      QLatin1Char('"') + Retry([&] { return top.ReadItemSkus(id_, texts_.skuFieldList); }) +
      QLatin1Char('"');

  // Description.
  description_ = DescriptionCleanUp(
      DecodeEntities(Retry([&] { return top.ReadItemFields(id_, QStringLiteral("desc")); })));
  if (UseReplacementPairs(ui_)) description_ = ApplyReplacementPairs(ctx_.pairsInForce(), description_);

  // Description pictures.
  QStringList descriptionAddresses;
  if (!PictureOptions::Read(ui_).noDescriptionPictures) {
    DescriptionMarkers markers;
    markers.tagMarker = texts_.pictureTagMarker;
    markers.spaceMarker = texts_.pictureSpaceMarker;
    markers.tagEnd = ctx_.settings.value(slot::kPictureTagEnd);
    markers.addressBefore = ctx_.settings.value(slot::kPictureAddressBefore);
    markers.addressAfter = ctx_.settings.value(slot::kPictureAddressAfter);
    markers.referenceBefore = ctx_.settings.value(slot::kReferenceBefore);
    markers.referenceAfter = ctx_.settings.value(slot::kReferenceAfter);
    int leftOut = 0;
    const QString list = DescriptionPictureList(
        description_, markers, PictureOptions::Read(ui_).onlyPictureSpace,
        ctx_.config.Number(QStringLiteral("export/description_pictures")), &leftOut);
    if (leftOut > 0) {
      picturesLeftOut_ += leftOut;
      itemsWithPicturesLeftOut_ << id_;
    }
    const Config& config = ctx_.config;
    descriptionAddresses = DescriptionPictureAddresses(
        list, {{config.Text(QStringLiteral("export/rewrite1_from")),
                config.Text(QStringLiteral("export/rewrite1_to"))},
               {config.Text(QStringLiteral("export/rewrite2_from")),
                config.Text(QStringLiteral("export/rewrite2_to"))}});
  }

  // Downloads.
  const int pictureCount = int(main.addresses.size() + descriptionAddresses.size());
  paipaiTypes_.clear();
  DownloadMainPictures(main.addresses, itemNumber, pictureCount);
  if (!PictureOptions::Read(ui_).noDescriptionPictures)
    DownloadDescriptionPictures(descriptionAddresses, itemNumber, int(main.addresses.size()) + 1,
                                pictureCount);

  // Link removal.
  if (!PictureOptions::Read(ui_).noDescriptionPictures &&
      description_.contains(texts_.pictureSpaceMarker))
    description_ = RemoveTagsContaining(description_, texts_.pictureSpaceMarker);
  if (RemoveItemLinks(ui_))
    description_ = RemoveTagsContaining(description_, ctx_.settings.value(slot::kLinkRemovalKey));

  // Food safety, sub-stock, size, weight.
  Assistant5Extras extras;
  extras.foodSafety =
      Retry([&] { return top.ReadFoodSecurity(id_, QStringLiteral("food_security")); });
  extras.subStock = CleanText(top.ReadItemFields(id_, QStringLiteral("sub_stock")));
  if (TrimBlanks(extras.subStock).isEmpty()) extras.subStock = QStringLiteral("0");
  extras.size = CleanText(top.ReadItemFields(id_, QStringLiteral("item_size")));
  extras.weight = CleanText(top.ReadItemFields(id_, QStringLiteral("item_weight")));

  // Main values.
  QStringList values =
      SplitMainValues(Retry([&] { return top.ReadItemFields(id_, texts_.mainFieldList); }));
  ItemFacts facts;
  facts.title = title_.title;
  facts.state = state;
  facts.city = city;
  facts.description = description_;
  facts.pictureField = main.pictureField;
  facts.skuText = skuText;
  RewriteMainValues(values, facts, SelectedLayout(ui_), PriceOptions::Read(ui_), OwnShop::Read(ui_));

  // Row.
  const Layout rowLayout = SelectedLayout(ui_);
  QString row;
  switch (rowLayout) {
    case Layout::Assistant4: row = Assistant4Row(values); break;
    case Layout::Assistant5:
      extras.sellerNick = OwnShop::Read(ui_).nick;
      row = Assistant5Row(values, extras);
      break;
    case Layout::Paipai: row = PaipaiRowAndDescriptionFile(values, main.addresses); break;
  }

  if (!TrimBlanks(row).isEmpty()) {
    // A row the file did not take is a failed item, to be imported again.
    const bool passes = TrimBlanks(description_).size() > 2 && TrimBlanks(title_.title).size() > 2;
    if (passes && WriteCsv(RowRecord(rowLayout, row))) {
      ++succeeded_;
    } else {
      WriteFailure(ItemPageAddress(id_, ctx_.config.ItemHost()));
      ++failed_;
    }
  }

  title_ = CleanedTitle();
  description_.clear();
}

void ExportRun::DownloadMainPictures(const QStringList& pieces, int itemNumber, int pictureCount) {
  const bool paipai = SelectedLayout(ui_) == Layout::Paipai;
  for (int k = 0; k < pieces.size(); ++k) {
    const QString& piece = pieces.at(k);
    PictureStatus(itemNumber, pictureCount, k + 1);
    if (k == 0 && !PathExists(pictureFolder_)) MakeFolder(pictureFolder_);
    const QString address = TrimBlanks(piece);
    if (address.startsWith(QLatin1String("http://"))) {
      if (paipai) {
        paipaiTypes_[piece] = ctx_.http.DownloadFile(
            address, JoinPath(pictureFolder_, PaipaiPictureName(piece) + QLatin1String("jpg")));
      } else {
        ctx_.http.DownloadFile(address, JoinPath(pictureFolder_, MainPictureFileName(piece)));
      }
    }
    ui_.Pump();
  }
}

void ExportRun::DownloadDescriptionPictures(const QStringList& addresses, int itemNumber,
                                            int firstNumber, int pictureCount) {
  const Layout layout = SelectedLayout(ui_);
  const QString target =
      layout == Layout::Paipai ? pictureFolder_ : JoinPath(pictureFolder_, titleFolderName_);
  const QString placeholder =
      PlaceholderPictureAddress(ctx_.config.Text(QStringLiteral("export/placeholder_host")));
  PictureReplacements replacements;
  for (int k = 0; k < addresses.size(); ++k) {
    const QString& address = addresses.at(k);
    PictureStatus(itemNumber, pictureCount, firstNumber + k);
    if (k == 0 && !PathExists(target)) MakeFolder(target);
    if (TrimBlanks(address).startsWith(QLatin1String("http://"))) {
      const QString stem = names_.PictureStem(target, address, layout == Layout::Paipai);
      const QString type =
          ctx_.http.DownloadFile(TrimBlanks(address), JoinPath(target, stem + QLatin1String(".x")));
      const QString storedName = stem + QLatin1Char('.') + type;
      const QString storedPath = JoinPath(target, storedName);
      if (!type.isEmpty()) {
        const QString reference =
            layout == Layout::Assistant5
                ? QLatin1String("FILE:///") + csvFolder_ + QLatin1Char('/') +
                      NameFromPath(csvPath_, false) + QLatin1Char('/') + titleFolderName_ +
                      QLatin1Char('/') + storedName
                : storedPath;
        replacements.Add(address, reference);
      } else if (address.contains(texts_.pictureSpaceMarker)) {
        replacements.Add(address, layout == Layout::Paipai ? QString() : placeholder);
      }
      if (PictureOptions::Read(ui_).watermark) WatermarkDescriptionPicture(ctx_, storedPath);
    }
    ui_.Pump();
  }
  description_ = replacements.Apply(description_);
}

QString ExportRun::PaipaiRowAndDescriptionFile(const QStringList& mainValues,
                                               const QStringList& pieces) {
  QStringList pictures;
  for (int k = 0; k < pieces.size(); ++k) {
    // The piece after the last ";" is no picture.
    if (k == pieces.size() - 1 && pieces.at(k).isEmpty()) break;
    pictures << PaipaiPictureName(pieces.at(k)) + paipaiTypes_.value(pieces.at(k));
  }

  const QString titleFolder = JoinPath(pictureFolder_, titleFolderName_);
  if (!PathExists(titleFolder)) {
    MakeFolder(titleFolder);
    WaitForPath(titleFolder, ctx_.config.Millis(QStringLiteral("export/title_folder_wait_ms")));
  }

  const QString fileName = PaipaiDescriptionFileName(id_, title_.shortTitle);
  WriteGbkFile(JoinPath(pictureFolder_, fileName), description_ + QLatin1String("\r\n"));
  return PaipaiRow(mainValues, pictures, fileName);
}

void ExportRun::RestoreControls() {
  for (const QString& control : RunControls())
    if (control != kCategoryImportButton) ui_.SetEnabled(control, true);
}

void ExportRun::Finish() {
  csv_.close();
  failures_.close();
  RestoreControls();
  ui_.SetStatus(QStringLiteral("下载完成,共下载%1个，成功下载%2个，下载失败%3个")
                    .arg(ctx_.items.Count())
                    .arg(succeeded_)
                    .arg(failed_));
  if (picturesLeftOut_ > 0) {
    QStringList ids = itemsWithPicturesLeftOut_.mid(0, 10);
    if (itemsWithPicturesLeftOut_.size() > 10) ids << QStringLiteral("…");
    ui_.Message(QStringLiteral("%1张描述图片超过每件商品的图片上限，没有下载，保留原网址（商品ID：%2）")
                    .arg(picturesLeftOut_)
                    .arg(ids.join(QLatin1Char(','))));
  }
  ui_.Message(failed_ == 0 ? kAllDone : kSomeFailed);
}

}  // namespace

void RunExport(AppContext& context) { ExportRun(context).Run(); }

void RunChooseCsvFile(AppContext& context) {
  const QString chosen = context.ui.SaveFileName(QStringLiteral("CSV文件(*.csv)|*.csv"));
  if (!TrimBlanks(chosen).contains(QLatin1String("csv"))) return;
  context.ui.SetText(QStringLiteral("Text1"), QDir::toNativeSeparators(chosen));
}

}  // namespace rivulo
