// The add action: one item, a whole shop or one category into the item list.

#include <QFile>
#include <QSet>
#include <limits>
#include <optional>

#include "collect/actions.h"
#include "collect/collect.h"
#include "collect/listpage.h"
#include "shell/context.h"
#include "shell/openweb.h"
#include "web/files.h"
#include "web/http.h"
#include "web/service.h"
#include "web/text.h"

namespace rivulo {

namespace {

const QString kHttp = QStringLiteral("http://");
const QString kAddressBox = QStringLiteral("Text2");

// The controls that would disturb a running add.
const QStringList kAddControls = {
    QStringLiteral("Command2"),  QStringLiteral("Command3"),  QStringLiteral("Command7"),
    QStringLiteral("Command9"),  QStringLiteral("Command11"), QStringLiteral("Command12"),
    QStringLiteral("Command14"), QStringLiteral("Command15"), kAddressBox};

bool ContainsDomain(const QString& address, const QString& domain) {
  return !TrimBlanks(domain).isEmpty() && address.contains(domain);
}

// The address is checked for what it names before anything is fetched.
// False when the action ends here.
bool CheckAddress(AppContext& ctx, const QString& address, bool single) {
  Ui& ui = ctx.ui;
  if (single ? !address.startsWith(kHttp) || !address.contains(QLatin1String("id="))
             : !address.startsWith(kHttp)) {
    ui.Message(single ? QStringLiteral("输入的商品网址有误，请检查！") : QStringLiteral("输入有误，请检查！"));
    ui.Focus(kAddressBox);
    return false;
  }
  const Config& config = ctx.config;
  if (ContainsDomain(address, config.Text(QStringLiteral("collect/paipai_domain"))) ||
      ContainsDomain(address, config.Text(QStringLiteral("collect/portal_domain")))) {
    ui.Message(QStringLiteral("你输入的是拍拍商品,如果你需要拍拍商品复制到淘宝或拍拍,请用另一个软件"));
    OpenWebAddress(config.PrimaryHost() + config.Text(QStringLiteral("collect/paipai_tool_page")));
    return false;
  }
  if (ContainsDomain(address, config.Text(QStringLiteral("collect/alibaba_domain")))) {
    ui.Message(QStringLiteral("你输入的是阿里巴巴商品,请用另一个软件"));
    OpenWebAddress(config.PrimaryHost() + config.Text(QStringLiteral("collect/alibaba_tool_page")));
    return false;
  }
  return true;
}

// The walk parameters, from the primary host or, when its answer lacks the
// marker, from the mirror.
QStringList LoadUrlFinderParams(AppContext& ctx) {
  const QString page = QStringLiteral("/copy_fwz39.htm");
  QString answer = ctx.http.FetchPageText(
      ServiceFolderPage(ctx.config.PrimaryHost(), ctx.serviceFolder, page), kLongWait);
  if (!TrimBlanks(answer).contains(kUrlFinderMarker))
    answer = ctx.http.FetchPageText(
        ServiceFolderPage(ctx.config.MirrorHost(), ctx.serviceFolder, page), kLongWait);
  return ReadUrlFinderParams(answer);
}

// A list page as text. A shop may answer a plain client with an empty page
// and lead a browser to the real list by a page script: then the address the
// browser ends on is fetched instead.
QString FetchListPage(Http& http, const QString& address) {
  const QString text = http.FetchPageText(address, kLongWait);
  if (!TrimBlanks(text).isEmpty()) return text;
  // A page past the byte limit is no blank page: the browser engine, which
  // has no such limit, does not get it.
  if (http.LastBodyTooLong()) return QString();
  return http.FetchPageText(http.ResolveFinalAddress(address), kLongWait);
}

// The title the platform gives for an id; "" when it gives none.
QString PlatformTitle(const QString& read) {
  return CleanText(read).isEmpty() ? QString() : DecodeEntities(read);
}

class AddRun {
 public:
  explicit AddRun(AppContext& ctx) : ctx_(ctx), ui_(ctx.ui), duplicateSet_(ctx.items) {}

  void Single(const QString& address) {
    TopClient& top = ctx_.top();
    top.PickRandomCredential();
    const QString id = TrimBlanks(ItemIdFromUrl(address).value_or(QString()));
    const QString title = PlatformTitle(top.ReadItemFields(id, QStringLiteral("title")));
    if (duplicateSet_.Contains(id)) {
      duplicates_ = 1;
      return;
    }
    AppendItem(ctx_, id, title);
    duplicateSet_.Add(id);
  }

  void Walk(const QString& address, bool wholeShop, const QStringList& params) {
    ctx_.top().PickRandomCredential();
    const QString list =
        wholeShop ? ShopListAddress(address, params) : CategoryListAddress(address, params);
    const QString first = FetchListPage(ctx_.http, list);
    if (!TrimBlanks(first).isEmpty()) {
      const QString count = PageCountText(first, params);
      if (IsNumber(count)) {
        // Beyond the range of a page number nothing is real; the idle rule
        // ends such a walk long before.
        const double value = std::min(NumberValue(count), double(std::numeric_limits<int>::max()));
        pageCount_ = value < 0 ? 0 : RoundHalfEven(value);
      }
    }
    const QString join = params.value(finder::kPageJoin);
    // A shop that announces an absurd page count, or answers its last page
    // for every page number, must not keep the run going for ever.
    const int idleLimit = std::max(1, ctx_.config.Number(QStringLiteral("collect/idle_pages")));
    const long long pageLimit = std::max<qint64>(1, ctx_.config.Bytes(QStringLiteral("collect/max_pages")));
    int idle = 0;
    QStringList previousIds;
    long long p = 1;
    for (; p <= pageCount_ && idle < idleLimit; ++p) {
      // Past the page cap, or with the overflow file full, the pages are
      // left unread and reported.
      if (p > pageLimit || OverflowFull()) {
        pagesNotRead_ = pageCount_ - p + 1;
        break;
      }
      const QString page = FetchListPage(ctx_.http, list + join + QString::number(p));
      QStringList ids;
      if (!TrimBlanks(page).isEmpty()) ids = WalkPage(page, p, params);
      idle = (ids.isEmpty() || ids == previousIds) ? idle + 1 : 0;
      previousIds = ids;
      ui_.Pump();
    }
  }

  // List pages the walk left unread for its caps.
  long long PagesNotRead() const { return pagesNotRead_; }

  void Finish() {
    if (pagesNotRead_ > 0 || overflowNotWritten_ > 0)
      ui_.Message(CapReport(pageCount_, pagesNotRead_, overflowNotWritten_));
    if (added_ > kAddLimit) {
      overflowFile_.close();
      ui_.SetStatus(QStringLiteral("网址采集完成，成功采集") + QString::number(added_) +
                    QStringLiteral("条记录，重复记录") + QString::number(duplicates_) +
                    QStringLiteral("条，超出的") + QString::number(overflow_) + QStringLiteral("条"));
    } else {
      ui_.SetStatus(QStringLiteral("网址采集完成，成功采集") + QString::number(ctx_.items.Count()) +
                    QStringLiteral("条记录，重复记录") + QString::number(duplicates_) +
                    QStringLiteral("条"));
    }
  }

 private:
  // The ids the page gave, in page order.
  QStringList WalkPage(const QString& page, long long p, const QStringList& params) {
    QStringList ids;
    ListPageCursor cursor(page, params);
    QString id;
    while (cursor.NextId(&id)) {
      id = TrimBlanks(id);
      ids << id;
      if (added_ < kAddLimit)
        Collect(cursor, id);
      else
        Overflow(id, p);
    }
    return ids;
  }

  void Collect(ListPageCursor& cursor, const QString& id) {
    // A duplicate's title would be dropped: it is neither copied from the
    // page nor asked from the platform, so that a page repeating one id a
    // million times costs no more than reading it.
    const ListPageCursor::Span span = cursor.TakeTitleSpan();
    if (duplicateSet_.Contains(id)) {
      ++duplicates_;
      return;
    }
    QString title = cursor.TitleText(span);
    if (TrimBlanks(title).isEmpty()) {
      TopClient& top = ctx_.top();
      title = PlatformTitle(top.RetryWithEachCredential(
          [&] { return top.ReadItemFields(id, QStringLiteral("title")); }));
    }
    AppendItem(ctx_, id, title);
    duplicateSet_.Add(id);
    ++added_;
  }

  // Beyond the limit the address goes to the overflow file for a later
  // import, untested and without a title.
  void Overflow(const QString& id, long long p) {
    if (added_ == kAddLimit) {
      ui_.Message(QStringLiteral(
          "为了保证数据下载的完整性，一次下载2000件商品以内，其他的网址记录在‘超出的网址.txt’，以后用导入网址的方式，再下载"));
      overflowFile_.setFileName(ctx_.WorkingFile(kAddOverflowFile));
      // A file that cannot be created loses its lines; the run goes on.
      overflowFile_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    if (OverflowFull()) {
      ++overflowNotWritten_;
      return;
    }
    if (overflowFile_.isOpen())
      overflowFile_.write(GbkLine(ItemPageAddress(id, ctx_.config.ItemHost())));
    ++added_;
    ++overflow_;
    ui_.SetStatus(QStringLiteral("共需采集商品列表") + QString::number(pageCount_) +
                  QStringLiteral("页，正在采集第") + QString::number(p) +
                  QStringLiteral("页，超出的商品网址") + QString::number(overflow_) + QStringLiteral("条"));
  }

  bool OverflowFull() const {
    return overflow_ >= ctx_.config.Bytes(QStringLiteral("collect/overflow_lines"));
  }

  AppContext& ctx_;
  Ui& ui_;
  DuplicateSet duplicateSet_;
  long long pagesNotRead_ = 0;
  long long overflowNotWritten_ = 0;
  long long added_ = 0;
  long long duplicates_ = 0;
  long long overflow_ = 0;
  long long pageCount_ = 0;
  QFile overflowFile_;
};

}  // namespace

void RunAdd(AppContext& ctx) {
  Ui& ui = ctx.ui;
  const QString address = ui.Text(kAddressBox);
  const QString mode = ui.Text(QStringLiteral("Combo1"));
  const bool single = mode == QStringLiteral("单件商品");
  const bool wholeShop = mode == QStringLiteral("整个店铺");
  if (!CheckAddress(ctx, address, single)) return;

  SetControlsEnabled(ui, kAddControls, false);
  const QStringList params = LoadUrlFinderParams(ctx);
  if (!ctx.top().EnsureCredentialPool()) {
    // New App parameters are the way out; they take effect at the next start.
    ui.SetEnabled(QStringLiteral("Command15"), true);
    return;
  }

  AddRun run(ctx);
  ui.SetStatus(QStringLiteral("正在采集网址..."));
  if (single)
    run.Single(address);
  else
    run.Walk(address, wholeShop, params);

  ui.SetText(QStringLiteral("Text1"), DefaultCsvPath(ctx));
  run.Finish();
  SetControlsEnabled(ui, kAddControls, true);
}

}  // namespace rivulo
