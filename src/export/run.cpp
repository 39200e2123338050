#include "export/run.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QStorageInfo>
#include <QStringEncoder>
#include <QTimer>
#include <algorithm>
#include <map>
#include <vector>

#include "config/service.h"
#include "context/context.h"
#include "export/adjust.h"
#include "export/layouts.h"
#include "export/mainvalues.h"
#include "export/paths.h"
#include "export/pictures.h"
#include "files/files.h"
#include "platform/top.h"
#include "text/text.h"
#include "watermark/picturefile.h"

namespace rivulo {

namespace {

// One run text's address: the page of the service folder on the primary
// host, with a fresh random query so that no cache answers.
QString RunServiceTextAddress(AppContext& context, const QString& page) {
  return ServiceFolderPage(context.config.PrimaryHost(), TrimBlanks(context.serviceFolder), page) +
         QLatin1String("?it=") + context.RandomQuery(1000000);
}

}  // namespace

QString ExportStatusText(const ExportProgress& p) {
  switch (p.phase) {
    case ExportProgress::Phase::Preparing:
      return QStringLiteral("开始下载商品内容...");
    case ExportProgress::Phase::Item:
      return QStringLiteral("共%1件商品，正在下载第%2件商品").arg(p.items).arg(p.item);
    case ExportProgress::Phase::Picture:
      return QStringLiteral("共%1件商品，正在下载第%2件商品，共需下载%3张图片，正在下载第%4张")
          .arg(p.items)
          .arg(p.item)
          .arg(p.pictures)
          .arg(p.picture);
    case ExportProgress::Phase::Done:
      return QStringLiteral("下载完成,共下载%1个，成功下载%2个，下载失败%3个")
          .arg(p.items)
          .arg(p.exported)
          .arg(p.failed);
  }
  return QString();
}

namespace {

const QString kWrongExtension = QStringLiteral("文件名要‘.csv’为扩展名");
const QString kAllDone = QStringLiteral("下载完成。");
const QString kSomeFailed = QStringLiteral(
    "有部分商品没有下载成功，请到：未下载成功的商品网址.txt查看，可用‘导入网址’重新导入");
const QString kPicturesFailed =
    QStringLiteral("有%1张图片没有下载成功，请到：未下载成功的图片.txt查看");
const QString kCsvNotCreated = QStringLiteral("无法创建CSV文件：");
const QString kFolderNotCreated = QStringLiteral("无法创建图片文件夹：");
const QString kWriteFailed = QStringLiteral("无法写入文件，导出已停止：");
const QString kPackLocked = QStringLiteral("这个数据包正在由另一次导出制作，请等它结束后再导出：");
const QString kUnrecorded =
    QStringLiteral("磁盘已满，有%1个未下载成功的商品网址没有记录到未下载成功的商品网址.txt");
const QString kSettingsAdjusted = QStringLiteral("rivulo.ini中超出范围的设置已按最近的界限使用：");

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

// Everything the run learned about one item before anything of it is
// written: the row, or why the item fails, and the files that go with it.
// Gathering (reads and pictures) and writing (in list order) are separate
// steps over this value.
struct GatheredItem {
  QString id;
  QString address;  // the item page address, for the failure list and the report
  Layout layout = Layout::Assistant4;
  QString row;          // empty: no row
  bool passes = false;  // title and description are there, every read was answered,
                        // the main values were read, every main picture is stored
  QList<PictureFailure> failedPictures;
  // Paipai: the description file beside the pictures.
  QString descriptionFile;
  QString descriptionText;
};

// One entry of the list on its way through the run. What is sent ahead
// for it is owned here, and only here: its read and its pictures (by the
// address the item downloads). Its state:
//
//   Waiting ──read sent ahead──▶ Asked ──read in──▶ Answered
//                                                      │ its pictures sent ahead
//                                                      ▼
//                                   Ready ◀──first tries in── PicturesPending
//
// (Answered stays where no picture was sent ahead: no answer, none in it,
// or no room on the disk.)
//
//   Its turn (any state): Gather takes its handles, fetches what was not
//   sent ahead (or was sent for other options) and drops the rest; then
//   Write ends it as Written (a row) or Failed (a failure-list line).
//
// Asked and PicturesPending are in flight. Answers only move an item on;
// the walk that sends the next items runs from the event loop after them.
struct RunItem {
  enum class State { Waiting, Asked, Answered, PicturesPending, Ready, Written, Failed };
  static bool InFlight(State state) {
    return state == State::Asked || state == State::PicturesPending;
  }
  State state = State::Waiting;
  TopClient::ItemAhead read;
  std::multimap<QString, Http::Ahead> pictures;  // several of one address are taken in turn
  int picturesOut = 0;        // pictures sent ahead whose first try is not in
  bool picturesSent = false;  // the pictures of its answer were sent ahead (or had no room)

  void DropAhead() {
    read = {};
    pictures.clear();
  }
};

// The state of one item while it is gathered; nothing of it outlives the
// item.
struct ItemWork {
  int number = 0;  // from 1
  ExportOptions options;  // read once, when the item is begun
  QString listedTitle;    // the title the list entry holds
  QString titleFolderName;
  QString description;
  QHash<QString, QString> paipaiTypes;  // address → type code of its download
  bool readsAnswered = true;
  RunItem* record = nullptr;  // what was sent ahead for it
  GatheredItem item;
};

// The picture column and main pictures of an item's answer.
MainPictures MainPicturesOf(const ItemAnswer& answer, Layout layout, bool originalPictures) {
  // Each picture list read on its own, as the entries of the layout want.
  const auto entries = [&](const char* list, const char* closing) {
    const QString text = TrimBlanks(answer.Element(QLatin1String(list)));
    return PictureEntries(DecodeEntities(text), QLatin1String(closing), layout, originalPictures);
  };
  return MainPicturesOf(entries("item_imgs", "</item_img>"), entries("prop_imgs", "</prop_img>"),
                        layout);
}

// The item's description, cleaned and with the replacement pairs applied
// when the options ask for them.
QString DescriptionOf(const ItemAnswer& answer, const ExportOptions& options) {
  const QString description =
      DescriptionCleanUp(DecodeEntities(answer.Fields(QStringLiteral("desc"))));
  return options.replace ? ApplyReplacementPairs(options.pairs, description) : description;
}

class ExportRun {
 public:
  ExportRun(AppContext& context, const ExportOptionsSource& options,
            const ExportProgressCallback& progress, const ExportDisk& disk)
      : ctx_(context),
        prompts_(context.prompts),
        options_(options),
        progress_(progress),
        disk_(disk) {}

  ExportResult Run() {
    inFlight_ = std::max(1, ctx_.config.Number(QStringLiteral("export/items_in_flight")));
    ahead_ = std::max(inFlight_, ctx_.config.Number(QStringLiteral("export/items_ahead")));
    minFree_ = ctx_.config.Bytes(QStringLiteral("export/min_free_bytes"));
    // Counted first: a run that stops before its first item still says how
    // many entries it had.
    result_.items = ctx_.items.Count();
    if (!Prepare()) return result_;
    for (int i = 0; i < ctx_.items.Count(); ++i) {
      FollowList();
      if (ctx_.closing) {
        Stop(ExportResult::Stop::Closed, QString(), i);
        break;
      }
      writing_ = i;
      FetchAhead();
      const int exported = result_.exported;
      const bool goesOn = Write(Gather(i), i);
      Move(items_[i],
           result_.exported > exported ? RunItem::State::Written : RunItem::State::Failed);
      if (!goesOn) break;
    }
    writing_ = ctx_.items.Count();
    DropSpool();
    Finish();
    return result_;
  }

 private:
  // The start of the run; false when it ends before the first item.
  bool Prepare();
  void AskRunTexts();
  // Ends the run before its first item with `message` and `path`; false.
  bool StopBeforeFirstItem(ExportResult::Stop why, const QString& path, const QString& message);
  void PrepareSpool();
  void RemoveSpool();
  // Forgets everything fetched ahead and removes the spool folder.
  void DropSpool() {
    for (RunItem& item : items_) item.DropAhead();
    ctx_.http.SetSpoolFolder(QString());
    if (!pictureFolder_.isEmpty()) RemoveSpool();
  }
  // Whether the disk takes `bytes` more for `path` (the test disk's answer).
  bool MayWrite(const QString& path, qint64 bytes) const {
    return !disk_.mayWrite || disk_.mayWrite(path, bytes);
  }
  // Whether the pack's disk has room for answers fetched ahead.
  bool RoomToFetchAhead() const {
    if (minFree_ <= 0) return true;
    const qint64 free = disk_.freeBytes ? disk_.freeBytes(pictureFolder_)
                                        : QStorageInfo(pictureFolder_).bytesAvailable();
    return free >= minFree_;
  }
  // The watermark of the options, or the one in force loaded once.
  std::shared_ptr<const Watermark> WatermarkOf(const ExportOptions& options) {
    if (options.watermark) return options.watermark;
    if (!watermark_) watermark_ = std::make_shared<const Watermark>(ctx_.watermarkInForce());
    return watermark_;
  }
  // Sends the reads of the next items ahead, from the item being written
  // on, and their pictures as soon as each answer is in: as many items at
  // once as are in flight, and a further item whenever one is in (its
  // read and the first try of each picture), up to the items held ahead
  // of the one being written. An item waiting only for the pause before a
  // picture's retry is not in flight: the items after it are fetched
  // meanwhile. Each item is then gathered from what came back, exactly as
  // it would be one at a time: a read or picture that was not sent ahead,
  // or failed, is fetched (and retried) there.
  void FetchAhead();
  // The walk once more, from the event loop: an answer that comes in only
  // moves its item on, and never starts the walk from inside a wait.
  void FetchAheadLater();
  void SendAhead(int index);
  // The pictures the item would fetch with the options now; what the
  // options make different by the time the item is gathered is fetched
  // then.
  void SendPicturesAhead(int index, const QString& answer);
  void Move(RunItem& item, RunItem::State state);
  // One record per entry of the list, however long it is now.
  void FollowList() {
    if (int(items_.size()) < ctx_.items.Count()) items_.resize(ctx_.items.Count());
  }
  // Gathers one item: its read, title, pictures, description and row, each
  // step under the options read once at the item's start.
  GatheredItem Gather(int index);
  ItemWork BeginItem(int index);
  QString ReadItemAnswer(ItemWork& work, int index);
  CleanedTitle TitleOf(ItemWork& work, const ItemAnswer& answer);
  // The main pictures, then the description pictures; whether every main
  // picture is stored.
  bool DownloadPictures(ItemWork& work, const QStringList& mainAddresses);
  // The picture-space markers' tags and, when asked, the item links.
  void RemoveLinks(ItemWork& work);
  // The main values rewritten, and the row of the layout; whether the
  // answer held main values.
  bool MakeRow(ItemWork& work, const ItemAnswer& answer, const CleanedTitle& title,
               const MainPictures& main);
  // Writes the item's row or failure line; false when the run stops.
  bool Write(const GatheredItem& item, int index);
  void Finish();

  // The fields of the one request that answers every read of an item.
  QString ItemReadFields() const {
    return JoinFieldLists({QStringLiteral("title,location"),
                           QStringLiteral("item_img.position,item_img.url"),
                           QStringLiteral("prop_img.properties,prop_img.url"), texts_.skuFieldList,
                           QStringLiteral("desc,food_security,sub_stock,item_size,item_weight"),
                           texts_.mainFieldList});
  }
  // The description pictures to fetch, from the cleaned description.
  // `leftOut`, when given, counts the distinct addresses past the cap.
  QStringList DescriptionPictures(const QString& description, const PictureOptions& pictures,
                                  int* leftOut = nullptr) const;

  bool OriginalPictures() const {
    return ctx_.config.Number(QStringLiteral("export/original_pictures")) != 0;
  }
  // Why the last picture download got no answer ("" when the host answered).
  QString FailureReason() const { return ctx_.http.LastFailure(); }
  // The item's description, its lazily loaded pictures made plain when
  // description pictures are downloaded.
  static QString DescriptionWithPictures(const ItemAnswer& answer, const ExportOptions& options) {
    const QString description = DescriptionOf(answer, options);
    return options.pictures.noDescriptionPictures ? description : ResolveLazyPictures(description);
  }

  // Per item.
  void DownloadMainPictures(ItemWork& work, const QStringList& pieces, int pictureCount);
  void DownloadDescriptionPictures(ItemWork& work, const QStringList& addresses, int firstNumber,
                                   int pictureCount);
  // A picture stored, or fetched once more after a pause; "" when it still
  // failed.
  QString Download(RunItem* record, const QString& address, const QString& target);
  // The download of a picture: a picture that could not be stored is
  // fetched once more after a pause, one that is gone never; nothing more
  // once the program is closing.
  FetchRequest PictureRequest(const QString& address) const {
    FetchRequest request =
        DownloadRequest(address, ctx_.config.Millis(QStringLiteral("export/picture_retry_ms")));
    request.mayRetry = [this] { return !ctx_.closing; };
    return request;
  }
  QStringList PaipaiPictures(const ItemWork& work, const QStringList& pieces);
  void Report(const ExportProgress& p) {
    if (progress_) progress_(p);
  }
  void PictureProgress(const ItemWork& work, int pictureCount, int pictureNumber) {
    ExportProgress p;
    p.phase = ExportProgress::Phase::Picture;
    p.items = ctx_.items.Count();
    p.item = work.number;
    p.pictures = pictureCount;
    p.picture = pictureNumber;
    Report(p);
  }

  bool WriteCsv(const QString& text);
  bool WriteFailure(const QString& address);
  bool WritePictureReport(const QList<PictureFailure>& failures);
  // Ends the run early: the entries from `firstNotReached` on go to the
  // failure list so that they can be imported again.
  void Stop(ExportResult::Stop why, const QString& path, int firstNotReached);
  AppContext& ctx_;
  Prompts& prompts_;
  const ExportOptionsSource& options_;
  const ExportProgressCallback& progress_;
  const ExportDisk& disk_;
  ExportResult result_;
  RunNames names_;
  // Description pictures past the cap of their item, not downloaded: the
  // items and their count, told at the end of the run.
  QStringList itemsWithPicturesLeftOut_;
  int picturesLeftOut_ = 0;
  QStringList spaceMarkers_;  // the picture-space markers of the run's marker text

  int inFlight_ = 1;   // items whose requests are on their way at once
  int ahead_ = 1;      // the most items sent ahead of the one being written
  int writing_ = 0;    // the item being gathered and written
  std::vector<RunItem> items_;  // one per entry of the list, in list order
  int flying_ = 0;     // items in flight (asked, or pictures pending)
  int nextWaiting_ = 0;  // no item before it is waiting
  QObject events_;     // the walks queued from the event loop; gone with the run
  bool walkQueued_ = false;

  QString csvPath_;
  QString csvFolder_;
  QString pictureFolder_;
  QFile csv_;
  QFile failures_;
  QFile pictureReport_;
  RunServiceTexts texts_;
  std::unique_ptr<QLockFile> lock_;
  qint64 minFree_ = 0;  // free bytes below which nothing is fetched ahead
  std::shared_ptr<const Watermark> watermark_;
};

bool ExportRun::Prepare() {
  const ExportOptions options = options_();
  // The save dialog of some platforms gives "/" separators; the folder
  // rules below look for the platform's own.
  const QString typed = QDir::toNativeSeparators(options.csvPath);
  if (!typed.endsWith(QLatin1String(".csv"))) {
    prompts_.Message(kWrongExtension);
    result_.stop = ExportResult::Stop::WrongExtension;
    return false;
  }
  csvFolder_ = CsvFolder(typed, ctx_.folder);
  pictureFolder_ = PictureFolder(typed, ctx_.folder);
  // A bare file name lies in the application folder, beside its pictures,
  // whatever the working directory is.
  csvPath_ =
      typed.contains(PathSeparator()) ? typed : JoinPath(csvFolder_, NameFromPath(typed, true));

  // Nothing of an earlier run is touched before this run has its CSV file:
  // a folder that cannot hold the pack stops the run here.
  if (!QFileInfo(csvFolder_).isDir() ||
      (PathExists(pictureFolder_) && !QFileInfo(pictureFolder_).isDir()))
    return StopBeforeFirstItem(ExportResult::Stop::FolderNotMade, pictureFolder_,
                               kFolderNotCreated);

  // One run per pack: two runs writing one CSV file would splice it. A lock
  // left by a run that was killed names a process that is gone and is taken
  // over; a run that goes on for hours keeps its lock.
  lock_ = std::make_unique<QLockFile>(ExportLockPath(csvPath_));
  lock_->setStaleLockTime(std::chrono::milliseconds::zero());
  if (!lock_->tryLock()) {
    const bool held = lock_->error() == QLockFile::LockFailedError;
    lock_.reset();
    if (held) return StopBeforeFirstItem(ExportResult::Stop::Locked, csvPath_, kPackLocked);
    return StopBeforeFirstItem(ExportResult::Stop::CsvNotCreated, csvPath_, kCsvNotCreated);
  }

  names_.Reserve(NameFromPath(ExportLockPath(csvPath_), true));

  csv_.setFileName(csvPath_);
  // Unbuffered: a record is on disk, or known not to be, when write returns.
  if (!csv_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
      !MayWrite(csvPath_, 2) || csv_.write("\xFF\xFE", 2) != 2 || !csv_.flush()) {
    // Rows that cannot be written would be counted as exported: stop before
    // the first item instead.
    csv_.close();
    return StopBeforeFirstItem(ExportResult::Stop::CsvNotCreated, csvPath_, kCsvNotCreated);
  }

  if (!PathExists(pictureFolder_)) MakeFolder(pictureFolder_);
  // The failure list lives in the picture folder: without the folder every
  // failed item would be lost without a trace, so the run stops here.
  failures_.setFileName(JoinPath(pictureFolder_, kFailureListName));
  if (!QFileInfo(pictureFolder_).isDir() ||
      !failures_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    csv_.close();
    return StopBeforeFirstItem(ExportResult::Stop::FolderNotMade, pictureFolder_,
                               kFolderNotCreated);
  }
  // The report of an earlier run into the same folder would name pictures
  // this run may well have stored.
  pictureReport_.setFileName(JoinPath(pictureFolder_, kPictureReportName));
  if (pictureReport_.exists()) pictureReport_.remove();
  PrepareSpool();
  AskRunTexts();
  return true;
}

// The run's four texts, asked for in this order; with items in flight they
// are all sent at once. The status line says the run has begun after the
// first of them.
void ExportRun::AskRunTexts() {
  QStringList textAddresses;
  for (const char* page : {"/copy_s1.asp", "/copy_s2.asp", "/copy_s3.asp", "/copy_s6.asp"})
    textAddresses << RunServiceTextAddress(ctx_, QLatin1String(page));
  std::vector<Http::Ahead> sent;
  for (const QString& address : textAddresses)
    sent.push_back(inFlight_ > 1 ? ctx_.http.SendAhead(ctx_.http.PageRequest(address, kLongWait))
                                 : Http::Ahead());
  const auto text = [&](int k) {
    return sent[k] ? ctx_.http.PageText(sent[k])
                   : ctx_.http.FetchPageText(textAddresses.at(k), kLongWait);
  };
  texts_.skuFieldList = text(0);

  Report(ExportProgress());
  texts_.pictureTagMarker = text(1);
  texts_.mainFieldList = text(2);
  texts_.pictureSpaceMarker = text(3);
  spaceMarkers_ = PictureSpaceMarkers(texts_.pictureSpaceMarker);
}

bool ExportRun::StopBeforeFirstItem(ExportResult::Stop why, const QString& path,
                                    const QString& message) {
  prompts_.Message(message + path);
  result_.stop = why;
  result_.path = path;
  return false;
}

// Answers fetched ahead of a run that was killed are of no use: whatever
// the spool folder holds, and any spool file an older run left beside the
// pictures, goes before this run spools its own. The lock makes sure no
// other run is using them.
void ExportRun::PrepareSpool() {
  const QString spool = JoinPath(pictureFolder_, kSpoolFolderName);
  QDir picture(pictureFolder_);
  for (const QString& stale :
       picture.entryList({QStringLiteral(".ahead-*")}, QDir::Files | QDir::Hidden | QDir::System))
    picture.remove(stale);
  RemoveSpool();
  if (inFlight_ > 1 && QDir().mkdir(spool)) ctx_.http.SetSpoolFolder(spool);
}

void ExportRun::RemoveSpool() {
  const QString spool = JoinPath(pictureFolder_, kSpoolFolderName);
  const QFileInfo info(spool);
  // A link of that name is removed, never followed.
  if (info.isSymLink() || info.isFile())
    QFile::remove(spool);
  else if (info.isDir())
    QDir(spool).removeRecursively();
}

// A record that cannot be written whole (a full disk) is taken back out, so
// the file never ends in half a row.
bool ExportRun::WriteCsv(const QString& text) {
  QStringEncoder encoder(QStringConverter::Utf16LE);
  const QByteArray bytes = encoder.encode(text);
  const qint64 before = csv_.pos();
  if (MayWrite(csvPath_, bytes.size()) && csv_.write(bytes) == bytes.size() && csv_.flush())
    return true;
  csv_.resize(before);
  csv_.seek(before);
  return false;
}

bool ExportRun::WriteFailure(const QString& address) {
  const QByteArray line = GbkLine(address);
  return failures_.isOpen() && MayWrite(failures_.fileName(), line.size()) &&
         failures_.write(line) == line.size() && failures_.flush();
}

bool ExportRun::WritePictureReport(const QList<PictureFailure>& failures) {
  if (failures.isEmpty()) return true;
  if (!pictureReport_.isOpen() &&
      !pictureReport_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    return false;
  for (const PictureFailure& failure : failures) {
    // The reason of a failure without an answer (no connection, a
    // certificate that did not verify, a time-out) follows in a third
    // column; a host that answered with an error or no picture has none.
    const QByteArray line =
        GbkLine(failure.item + QLatin1Char('\t') + failure.picture +
                (failure.reason.isEmpty() ? QString() : QLatin1Char('\t') + failure.reason));
    if (!MayWrite(pictureReport_.fileName(), line.size()) ||
        pictureReport_.write(line) != line.size())
      return false;
  }
  return pictureReport_.flush();
}

void ExportRun::Stop(ExportResult::Stop why, const QString& path, int firstNotReached) {
  result_.stop = why;
  result_.path = path;
  // On a full disk the answers fetched ahead hold the space the failure
  // list needs: they go first.
  DropSpool();
  FollowList();
  for (int i = firstNotReached; i < ctx_.items.Count(); ++i) {
    Move(items_[i], RunItem::State::Failed);
    ++result_.notReached;
    ++result_.failed;
    // The failure list may be the file that refused: what it does not take
    // is still counted and named by the closing message.
    if (!WriteFailure(ItemPageAddress(TrimBlanks(ItemList::EntryId(ctx_.items.At(i))),
                                      ctx_.config.ItemHost())))
      ++result_.unrecorded;
  }
}

void ExportRun::Move(RunItem& item, RunItem::State state) {
  flying_ += int(RunItem::InFlight(state)) - int(RunItem::InFlight(item.state));
  item.state = state;
}

void ExportRun::FetchAhead() {
  // One at a time nothing is sent ahead.
  if (inFlight_ <= 1 || !RoomToFetchAhead()) return;
  nextWaiting_ = std::max(nextWaiting_, writing_);
  // The item about to be written is needed now, in flight or not.
  if (nextWaiting_ == writing_ && writing_ < int(items_.size())) SendAhead(nextWaiting_++);
  const int end = int(std::min<qsizetype>(qsizetype(writing_) + ahead_, qsizetype(items_.size())));
  while (nextWaiting_ < end && flying_ < inFlight_ && !ctx_.closing) SendAhead(nextWaiting_++);
}

void ExportRun::FetchAheadLater() {
  if (walkQueued_) return;
  walkQueued_ = true;
  QTimer::singleShot(0, &events_, [this] {
    walkQueued_ = false;
    FetchAhead();
  });
}

void ExportRun::SendAhead(int index) {
  TopClient& top = ctx_.top();
  // The fresh pair of every seventh item goes with the read sent first.
  if (index % 7 == 0) top.PickRandomCredential();
  const QString id = TrimBlanks(ItemList::EntryId(ctx_.items.At(index)));
  RunItem& record = items_[index];
  Move(record, RunItem::State::Asked);
  record.read = top.SendItemAhead(id, ItemReadFields(), top.credentials().Current(),
                                  [this, index](const QString& answer) {
                                    RunItem& item = items_[index];
                                    if (item.state != RunItem::State::Asked) return;
                                    Move(item, RunItem::State::Answered);
                                    if (!answer.isEmpty()) SendPicturesAhead(index, answer);
                                    FetchAheadLater();
                                  });
  if (!record.read) Move(record, RunItem::State::Answered);
}

void ExportRun::SendPicturesAhead(int index, const QString& answer) {
  RunItem& record = items_[index];
  if (answer.isEmpty()) return;
  record.picturesSent = true;
  if (!RoomToFetchAhead()) return;
  const ItemAnswer item(answer);
  const ExportOptions options = options_();
  const auto send = [&](const QString& address) {
    const auto in = [this, index](const QByteArray&, bool) {
      RunItem& item = items_[index];
      if (--item.picturesOut > 0 || item.state != RunItem::State::PicturesPending) return;
      Move(item, RunItem::State::Ready);
      FetchAheadLater();
    };
    Http::Ahead ahead = ctx_.http.SendAhead(PictureRequest(address), in);
    if (!ahead) return;
    ++record.picturesOut;
    record.pictures.emplace(address, std::move(ahead));
  };
  for (const QString& piece : MainPicturesOf(item, options.layout, OriginalPictures()).addresses) {
    const QString address = TrimBlanks(piece);
    if (!address.isEmpty() && IsPictureAddress(address)) send(PictureFetchAddress(address));
  }
  for (const QString& address :
       DescriptionPictures(DescriptionWithPictures(item, options), options.pictures))
    if (IsPictureAddress(address)) send(PictureDownloadAddress(address, OriginalPictures()));
  if (record.picturesOut > 0 && record.state != RunItem::State::Written &&
      record.state != RunItem::State::Failed)
    Move(record, RunItem::State::PicturesPending);
}

GatheredItem ExportRun::Gather(int index) {
  ItemWork work = BeginItem(index);
  const ItemAnswer answer(ReadItemAnswer(work, index));
  const CleanedTitle title = TitleOf(work, answer);
  const MainPictures main = MainPicturesOf(answer, work.options.layout, OriginalPictures());
  work.description = DescriptionWithPictures(answer, work.options);
  const bool mainPicturesStored = DownloadPictures(work, main.addresses);
  RemoveLinks(work);
  const bool mainValuesRead = MakeRow(work, answer, title, main);
  // A row whose picture column names files that are not in the pack would
  // be imported with broken pictures: the item fails instead.
  work.item.passes = TrimBlanks(work.description).size() > 2 &&
                     TrimBlanks(title.title).size() > 2 && mainValuesRead && mainPicturesStored &&
                     work.readsAnswered;
  // What was sent ahead for other options is not taken now.
  items_[index].DropAhead();
  return std::move(work.item);
}

ItemWork ExportRun::BeginItem(int index) {
  ItemWork work;
  work.number = index + 1;
  ctx_.items.SetSelected(index, true);
  ExportProgress itemProgress;
  itemProgress.phase = ExportProgress::Phase::Item;
  itemProgress.items = ctx_.items.Count();
  itemProgress.item = work.number;
  Report(itemProgress);

  const QString entry = ctx_.items.At(index);
  work.item.id = TrimBlanks(ItemList::EntryId(entry));
  work.item.address = ItemPageAddress(work.item.id, ctx_.config.ItemHost());
  work.listedTitle = CleanText(ItemList::EntryTitle(entry));
  // Read once: every step of the item follows the same options, while the
  // next item sees what the source says then.
  work.options = options_();
  work.item.layout = work.options.layout;
  return work;
}

QString ExportRun::ReadItemAnswer(ItemWork& work, int index) {
  TopClient& top = ctx_.top();
  RunItem& record = items_[index];
  // A fresh pair every seven items spreads the calls over the pool.
  if (index % 7 == 0 && inFlight_ <= 1) top.PickRandomCredential();
  // One request answers every read of the item; it is sent again with the
  // next pair only when it brought no answer of the platform. A field the
  // item lacks is an empty value.
  const QString& id = work.item.id;
  const QString answerText =
      record.read ? top.ReadItem(record.read)
                  : top.RetryWhileUnanswered([&](const AppCredential& pair) {
                      return top.ReadItem(id, ItemReadFields(), pair);
                    });
  work.readsAnswered = top.LastReadAnswered();
  // When the answer sent ahead did not come, the pictures of the one that
  // did are still fetched at once rather than one after the other.
  if (!record.picturesSent && inFlight_ > 1) SendPicturesAhead(index, answerText);
  work.record = &record;
  return answerText;
}

CleanedTitle ExportRun::TitleOf(ItemWork& work, const ItemAnswer& answer) {
  QString title = work.listedTitle;
  if (TrimBlanks(title).isEmpty()) title = CleanText(answer.Fields(QStringLiteral("title")));
  const CleanedTitle cleanTitle = TitleCleanUp(title);
  work.titleFolderName =
      names_.ItemFolder(TitleFolderName(cleanTitle.shortTitle, work.item.id), work.item.id);
  return cleanTitle;
}

bool ExportRun::DownloadPictures(ItemWork& work, const QStringList& mainAddresses) {
  const PictureOptions& pictures = work.options.pictures;
  int leftOut = 0;
  const QStringList descriptionAddresses =
      DescriptionPictures(work.description, pictures, &leftOut);
  if (leftOut > 0) {
    picturesLeftOut_ += leftOut;
    itemsWithPicturesLeftOut_ << work.item.id;
  }
  const int pictureCount = int(mainAddresses.size() + descriptionAddresses.size());
  DownloadMainPictures(work, mainAddresses, pictureCount);
  const bool mainPicturesStored = work.item.failedPictures.isEmpty();
  if (!pictures.noDescriptionPictures)
    DownloadDescriptionPictures(work, descriptionAddresses, int(mainAddresses.size()) + 1,
                                pictureCount);
  return mainPicturesStored;
}

void ExportRun::RemoveLinks(ItemWork& work) {
  if (!work.options.pictures.noDescriptionPictures)
    for (const QString& marker : spaceMarkers_)
      if (work.description.contains(marker))
        work.description = RemoveTagsContaining(work.description, marker);
  if (work.options.removeLinks)
    work.description =
        RemoveTagsContaining(work.description, ctx_.settings.value(slot::kLinkRemovalKey));
}

// Food safety, sub-stock, size, weight.
Assistant5Extras ExtrasOf(const ItemAnswer& answer) {
  Assistant5Extras extras;
  extras.foodSafety = answer.FoodSecurity();
  extras.subStock = CleanText(answer.Fields(QStringLiteral("sub_stock")));
  if (TrimBlanks(extras.subStock).isEmpty()) extras.subStock = QStringLiteral("0");
  extras.size = CleanText(answer.Fields(QStringLiteral("item_size")));
  extras.weight = CleanText(answer.Fields(QStringLiteral("item_weight")));
  return extras;
}

bool ExportRun::MakeRow(ItemWork& work, const ItemAnswer& answer, const CleanedTitle& title,
                        const MainPictures& main) {
  const ExportOptions& options = work.options;
  GatheredItem& item = work.item;
  // Main values. An item without them would give a row without category,
  // price, stock or number.
  const QString mainRead = answer.Fields(texts_.mainFieldList);
  const bool mainValuesRead = !CleanText(mainRead).isEmpty();
  QStringList values = SplitMainValues(mainRead);
  const QString location = DecodeEntities(CleanText(answer.Fields(QStringLiteral("location"))));
  ItemFacts facts;
  facts.title = title.title;
  facts.state = TextBetween(location, QStringLiteral("<state>"), QStringLiteral("</state>"));
  facts.city = TextBetween(location, QStringLiteral("<city>"), QStringLiteral("</city>"));
  facts.description = work.description;
  facts.pictureField = main.pictureField;
  facts.skuText = QLatin1Char('"') + answer.Skus(options.price) + QLatin1Char('"');
  RewriteMainValues(values, facts, options.layout, options.price, options.ownShop);

  switch (item.layout) {
    case Layout::Assistant4:
      item.row = Assistant4Row(values);
      break;
    case Layout::Assistant5: {
      Assistant5Extras extras = ExtrasOf(answer);
      extras.sellerNick = options.ownShop.nick;
      item.row = Assistant5Row(values, extras);
      break;
    }
    case Layout::Paipai: {
      const QString titleFolder = JoinPath(pictureFolder_, work.titleFolderName);
      if (!PathExists(titleFolder)) {
        MakeFolder(titleFolder);
        WaitForPath(titleFolder, ctx_.config.Millis(QStringLiteral("export/title_folder_wait_ms")));
      }
      item.descriptionFile = PaipaiDescriptionFileName(item.id, title.shortTitle);
      item.descriptionText = work.description + QLatin1String("\r\n");
      item.row = PaipaiRow(values, PaipaiPictures(work, main.addresses), item.descriptionFile);
      break;
    }
  }
  return mainValuesRead;
}

QStringList ExportRun::DescriptionPictures(const QString& description,
                                           const PictureOptions& pictures, int* leftOut) const {
  if (pictures.noDescriptionPictures) return {};
  DescriptionMarkers markers;
  markers.tagMarker = texts_.pictureTagMarker;
  markers.spaceMarker = texts_.pictureSpaceMarker;
  markers.tagEnd = ctx_.settings.value(slot::kPictureTagEnd);
  markers.addressBefore = ctx_.settings.value(slot::kPictureAddressBefore);
  markers.addressAfter = ctx_.settings.value(slot::kPictureAddressAfter);
  markers.referenceBefore = ctx_.settings.value(slot::kReferenceBefore);
  markers.referenceAfter = ctx_.settings.value(slot::kReferenceAfter);
  const Config& config = ctx_.config;
  const QString list =
      DescriptionPictureList(description, markers, pictures.onlyPictureSpace,
                             config.Number(QStringLiteral("export/description_pictures")), leftOut);
  return DescriptionPictureAddresses(list, {{config.Text(QStringLiteral("export/rewrite1_from")),
                                             config.Text(QStringLiteral("export/rewrite1_to"))},
                                            {config.Text(QStringLiteral("export/rewrite2_from")),
                                             config.Text(QStringLiteral("export/rewrite2_to"))}});
}

bool ExportRun::Write(const GatheredItem& item, int index) {
  if (index == 0 && !WriteCsv(HeaderText(item.layout))) {
    Stop(ExportResult::Stop::WriteFailed, csvPath_, index);
    return false;
  }
  result_.failedPictures += item.failedPictures;
  if (!WritePictureReport(item.failedPictures)) {
    Stop(ExportResult::Stop::WriteFailed, pictureReport_.fileName(), index);
    return false;
  }
  // The Paipai description file is written with the row, whether the row
  // is then taken or not.
  if (!item.descriptionFile.isEmpty() &&
      (!MayWrite(JoinPath(pictureFolder_, item.descriptionFile), item.descriptionText.size()) ||
       !WriteGbkFile(JoinPath(pictureFolder_, item.descriptionFile), item.descriptionText))) {
    Stop(ExportResult::Stop::WriteFailed, JoinPath(pictureFolder_, item.descriptionFile), index);
    return false;
  }
  if (TrimBlanks(item.row).isEmpty()) return true;
  const bool written = item.passes && WriteCsv(RowRecord(item.layout, item.row));
  if (written) {
    ++result_.exported;
    return true;
  }
  ++result_.failed;
  if (!WriteFailure(item.address)) {
    // Freed space may take the line after all.
    DropSpool();
    if (!WriteFailure(item.address)) ++result_.unrecorded;
    Stop(ExportResult::Stop::WriteFailed, failures_.fileName(), index + 1);
    return false;
  }
  // A row the CSV file did not take is a failed item; a file that takes no
  // row takes none of the rest either.
  if (item.passes) {
    Stop(ExportResult::Stop::WriteFailed, csvPath_, index + 1);
    return false;
  }
  return true;
}

QString ExportRun::Download(RunItem* record, const QString& address, const QString& target) {
  if (record) {
    // The first of those sent for the address: equal keys keep their order.
    const auto sent = record->pictures.lower_bound(address);
    if (sent != record->pictures.end() && sent->first == address) {
      Http::Ahead ahead = std::move(sent->second);
      record->pictures.erase(sent);
      return ctx_.http.DownloadFile(ahead, target);
    }
  }
  return ctx_.http.DownloadFile(PictureRequest(address), target);
}

void ExportRun::DownloadMainPictures(ItemWork& work, const QStringList& pieces, int pictureCount) {
  GatheredItem& item = work.item;
  const bool paipai = item.layout == Layout::Paipai;
  for (int k = 0; k < pieces.size(); ++k) {
    const QString& piece = pieces.at(k);
    PictureProgress(work, pictureCount, k + 1);
    if (k == 0 && !PathExists(pictureFolder_)) MakeFolder(pictureFolder_);
    const QString address = TrimBlanks(piece);
    // The piece after the last ";" is no picture; any other piece is named
    // in the row and must be in the pack.
    if (!address.isEmpty()) {
      const QString type =
          !IsPictureAddress(address)
              ? QString()
              : Download(work.record, PictureFetchAddress(address),
                         paipai ? JoinPath(pictureFolder_,
                                           PaipaiPictureName(piece) + QLatin1String("jpg"))
                                : JoinPath(pictureFolder_, MainPictureFileName(piece)));
      if (paipai) work.paipaiTypes[piece] = type;
      if (type.isEmpty()) item.failedPictures.append({item.address, address, FailureReason()});
    }
    prompts_.Pump();
  }
}

void ExportRun::DownloadDescriptionPictures(ItemWork& work, const QStringList& addresses,
                                            int firstNumber, int pictureCount) {
  GatheredItem& item = work.item;
  const Layout layout = item.layout;
  const QString target =
      layout == Layout::Paipai ? pictureFolder_ : JoinPath(pictureFolder_, work.titleFolderName);
  const QString placeholder =
      PlaceholderPictureAddress(ctx_.config.Text(QStringLiteral("export/placeholder_host")));
  PictureReplacements replacements;
  for (int k = 0; k < addresses.size(); ++k) {
    const QString& address = addresses.at(k);
    PictureProgress(work, pictureCount, firstNumber + k);
    if (k == 0 && !PathExists(target)) MakeFolder(target);
    if (IsPictureAddress(address)) {
      // Named after what is fetched, the original; an http address as found.
      const QString fetch = PictureDownloadAddress(address, OriginalPictures());
      const QString stem = names_.PictureStem(
          target, fetch == TrimBlanks(address) ? address : fetch, layout == Layout::Paipai);
      const QString type =
          Download(work.record, fetch, JoinPath(target, stem + QLatin1String(".x")));
      const QString storedName = stem + QLatin1Char('.') + type;
      const QString storedPath = JoinPath(target, storedName);
      if (!type.isEmpty()) {
        const QString reference = layout == Layout::Assistant5
                                      ? QLatin1String("FILE:///") + csvFolder_ + QLatin1Char('/') +
                                            NameFromPath(csvPath_, false) + QLatin1Char('/') +
                                            work.titleFolderName + QLatin1Char('/') + storedName
                                      : storedPath;
        replacements.Add(address, reference);
      } else {
        item.failedPictures.append({item.address, TrimBlanks(address), FailureReason()});
        if (HoldsAnyMarker(address, spaceMarkers_))
          replacements.Add(address, layout == Layout::Paipai ? QString() : placeholder);
      }
      // "使用水印": a picture left alone (too large, a PNG, not stored) stays
      // as downloaded; one whose JPEG cannot be written keeps its downloaded
      // bytes and is reported.
      if (work.options.pictures.watermark &&
          WatermarkPictureFile(storedPath, *WatermarkOf(work.options),
                               ctx_.config.Text(QStringLiteral("watermark/statistics_host"))) ==
              WatermarkOutcome::WriteFailed) {
        ++result_.watermarkFailed;
        item.failedPictures.append({item.address, TrimBlanks(address), QString()});
      }
    }
    prompts_.Pump();
  }
  work.description = replacements.Apply(work.description);
}

QStringList ExportRun::PaipaiPictures(const ItemWork& work, const QStringList& pieces) {
  QStringList pictures;
  for (int k = 0; k < pieces.size(); ++k) {
    // The piece after the last ";" is no picture.
    if (k == pieces.size() - 1 && pieces.at(k).isEmpty()) break;
    pictures << PaipaiPictureName(pieces.at(k)) + work.paipaiTypes.value(pieces.at(k));
  }
  return pictures;
}

void ExportRun::Finish() {
  csv_.close();
  failures_.close();
  pictureReport_.close();
  ExportProgress done;
  done.phase = ExportProgress::Phase::Done;
  done.items = ctx_.items.Count();
  done.exported = result_.exported;
  done.failed = result_.failed;
  Report(done);
  // The program is going away: no box waits for a person.
  if (result_.stop == ExportResult::Stop::Closed) return;
  QString message = result_.failed == 0 ? kAllDone : kSomeFailed;
  if (!result_.failedPictures.isEmpty())
    message += QLatin1Char('\n') + kPicturesFailed.arg(result_.failedPictures.size());
  if (picturesLeftOut_ > 0) {
    QStringList ids = itemsWithPicturesLeftOut_.mid(0, 10);
    if (itemsWithPicturesLeftOut_.size() > 10) ids << QStringLiteral("…");
    message +=
        QLatin1Char('\n') +
        QStringLiteral("%1张描述图片超过每件商品的图片上限，没有下载，保留原网址（商品ID：%2）")
            .arg(picturesLeftOut_)
            .arg(ids.join(QLatin1Char(',')));
  }
  if (result_.stop == ExportResult::Stop::WriteFailed)
    message = kWriteFailed + result_.path + QLatin1Char('\n') + message;
  if (result_.unrecorded > 0) message += QLatin1Char('\n') + kUnrecorded.arg(result_.unrecorded);
  const QStringList adjusted = ctx_.config.Adjusted();
  if (!adjusted.isEmpty())
    message += QLatin1Char('\n') + kSettingsAdjusted + adjusted.join(QStringLiteral("，"));
  prompts_.Message(message);
}

}  // namespace

ExportResult ExportItems(AppContext& context, const ExportOptionsSource& options,
                         const ExportProgressCallback& progress, const ExportDisk& disk) {
  return ExportRun(context, options, progress, disk).Run();
}

}  // namespace rivulo
