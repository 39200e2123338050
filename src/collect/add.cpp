// The add action: one item, a whole shop or one category into the item list.

#include <QFile>
#include <QSet>
#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "browser/browser.h"
#include "collect/actions.h"
#include "collect/collect.h"
#include "collect/listpage.h"
#include "collect/resolve.h"
#include "config/service.h"
#include "context/context.h"
#include "files/files.h"
#include "net/address.h"
#include "net/http.h"
#include "net/pause.h"
#include "prompts/openweb.h"
#include "text/text.h"

namespace rivulo {

namespace {

const QString kHttp = QStringLiteral("http://");

bool ContainsDomain(const QString& address, const QString& domain) {
  return !TrimBlanks(domain).isEmpty() && address.contains(domain);
}

// The plain address the add action has always taken: "http://" at the
// start, and "id=" for one item.
bool IsPlainAddress(const QString& address, bool single) {
  return address.startsWith(kHttp) && (!single || address.contains(QLatin1String("id=")));
}

// The address is checked for what it names before anything is fetched; a
// text the address reader knows (`known`) need not be a plain address.
// False when the action ends here.
bool CheckAddress(AppContext& ctx, const QString& address, bool single, bool known) {
  Prompts& prompts = ctx.prompts;
  if (!known && !IsPlainAddress(address, single)) {
    prompts.Message(single ? QStringLiteral("输入的商品网址有误，请检查！")
                           : QStringLiteral("输入有误，请检查！"));
    return false;
  }
  const Config& config = ctx.config;
  if (ContainsDomain(address, config.Text(QStringLiteral("collect/paipai_domain"))) ||
      ContainsDomain(address, config.Text(QStringLiteral("collect/portal_domain")))) {
    prompts.Message(
        QStringLiteral("你输入的是拍拍商品,如果你需要拍拍商品复制到淘宝或拍拍,请用另一个软件"));
    OpenWebAddress(prompts,
                   config.PrimaryHost() + config.Text(QStringLiteral("collect/paipai_tool_page")));
    return false;
  }
  if (ContainsDomain(address, config.Text(QStringLiteral("collect/alibaba_domain")))) {
    prompts.Message(QStringLiteral("你输入的是阿里巴巴商品,请用另一个软件"));
    OpenWebAddress(prompts,
                   config.PrimaryHost() + config.Text(QStringLiteral("collect/alibaba_tool_page")));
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
// browser ends on is fetched instead. `normal` tells whether the page came
// with a status below 400. `sent`, when it holds a request, is the page's
// first try sent ahead: it is taken instead of sending again.
Http::PageAnswer FetchListPage(Http& http, const QString& address, Http::Ahead* sent = nullptr) {
  const Http::PageAnswer answer =
      sent && *sent ? http.Page(*sent) : http.FetchPage(address, kLongWait);
  if (!answer.normal || !TrimBlanks(answer.text).isEmpty()) return answer;
  // A page past the byte limit is no blank page: the browser engine, which
  // has no such limit, does not get it.
  if (http.LastBodyTooLong()) return answer;
  return http.FetchPage(http.ResolveFinalAddress(address), kLongWait);
}

// The title the platform gives for an id; "" when it gives none.
QString PlatformTitle(const QString& read) {
  return CleanText(read).isEmpty() ? QString() : DecodeEntities(read);
}

class AddRun {
 public:
  AddRun(AppContext& ctx, const AddProgressCallback& progress)
      : ctx_(ctx),
        prompts_(ctx.prompts),
        progress_(progress),
        duplicateSet_(ctx.items),
        links_(AddressReaderOptionsOf(ctx.config)) {}

  void Single(const QString& id) {
    TopClient& top = ctx_.top();
    top.PickRandomCredential();
    const QString title = PlatformTitle(top.ReadItemFields(id, QStringLiteral("title")));
    if (duplicateSet_.Contains(id)) {
      duplicates_ = 1;
      return;
    }
    AppendItem(ctx_, id, title);
    duplicateSet_.Add(id);
    ++appended_;
  }

  void Walk(const QString& address, bool wholeShop, const QStringList& params) {
    ctx_.top().PickRandomCredential();
    const QString list =
        wholeShop ? ShopListAddress(address, params) : CategoryListAddress(address, params);
    ReadPageCount(list, params);
    const QString join = params.value(finder::kPageJoin);
    // A shop that announces an absurd page count, or answers its last page
    // (or any page already read) for every page number, must not keep the
    // run going for ever: pages in a row that bring no new id end the walk.
    // Only pages that were read count: a page that could not be read says
    // nothing about where the shop ends.
    const int idleLimit = std::max(1, ctx_.config.Number(QStringLiteral("collect/idle_pages")));
    const long long pageLimit =
        std::max<qint64>(1, ctx_.config.Bytes(QStringLiteral("collect/max_pages")));
    // Pages are fetched ahead, but taken and read strictly in order, so the
    // list, the files and every message are those of one page at a time.
    // A page sent ahead is only its first try: the browser fallback and the
    // retry after the pause are fetched afresh when the page's turn comes.
    // An address a page fetch would refuse is not sent ahead either.
    const long long inFlight =
        list.contains(kHttp) || list.contains(QLatin1String("https://"))
            ? std::max(1, ctx_.config.Number(QStringLiteral("collect/pages_in_flight")))
            : 1;
    const long long lastPage = std::min(pageCount_, pageLimit);
    long long sentAhead = 0;
    std::map<long long, Http::Ahead> pagesAhead;  // page number → its first try
    const auto pageAddress = [&](long long p) { return list + join + QString::number(p); };
    int idle = 0;
    QSet<QString> seenIds;
    for (long long p = 1; p <= pageCount_ && idle < idleLimit && !ctx_.closing; ++p) {
      // Past the page cap, or with the overflow file full, the pages are
      // left unread and reported.
      if (p > pageLimit || OverflowFull()) {
        pagesNotRead_ = pageCount_ - p + 1;
        break;
      }
      if (inFlight > 1) {
        while (sentAhead < std::min(lastPage, p + inFlight - 1)) {
          ++sentAhead;
          pagesAhead[sentAhead] =
              ctx_.http.SendAhead(ctx_.http.PageRequest(pageAddress(sentAhead), kLongWait));
        }
      }
      Http::Ahead sent;
      if (auto ahead = pagesAhead.extract(p)) sent = std::move(ahead.mapped());
      std::optional<QString> page = ReadListPage(pageAddress(p), params, &sent);
      if (!page && !ctx_.closing) {
        PauseFor(ctx_.config.Millis(QStringLiteral("collect/page_retry_ms")));
        page = ReadListPage(pageAddress(p), params);
      }
      if (!page) {
        unreadPages_ << pageAddress(p);
        continue;
      }
      bool newId = false;
      for (const QString& id : WalkPage(*page, p, params)) {
        if (seenIds.contains(id)) continue;
        seenIds.insert(id);
        newId = true;
      }
      idle = newId ? 0 : idle + 1;
      prompts_.Pump();
    }
    // The walk has ended (last page, idle pages, page cap, full overflow
    // file, closing): pages sent ahead and not taken are cancelled unread,
    // as `pagesAhead` goes.
  }

  // The first page gives the page count: without it no page is walked, so
  // it is asked once more, and recorded when it stays unreadable.
  void ReadPageCount(const QString& list, const QStringList& params) {
    Http::PageAnswer answer = FetchListPage(ctx_.http, list);
    if (!answer.normal || TrimBlanks(answer.text).isEmpty()) {
      PauseFor(ctx_.config.Millis(QStringLiteral("collect/page_retry_ms")));
      answer = FetchListPage(ctx_.http, list);
    }
    const QString first = answer.text;
    if (!answer.normal || TrimBlanks(first).isEmpty()) {
      unreadPages_ << list;
      return;
    }
    const QString count = PageCountText(first, params);
    if (IsNumber(count)) {
      // Beyond the range of a page number nothing is real; the idle rule
      // ends such a walk long before.
      const double value = std::min(NumberValue(count), double(std::numeric_limits<int>::max()));
      pageCount_ = value < 0 ? 0 : RoundHalfEven(value);
    }
  }

  // The end of the run: the final status line, the report of the pages
  // that could not be read, and what the run did.
  AddResult Finish() {
    AddResult result;
    result.added = appended_;
    result.duplicates = duplicates_;
    result.overflow = overflow_;
    if (!overflowFile_.fileName().isEmpty()) {
      overflowFile_.close();
      result.overflowFile = overflowFile_.fileName();
      result.overflowLost = overflowLost_;
    }
    AddProgress done;
    done.phase = AddProgress::Phase::Done;
    done.added = added_;
    done.duplicates = duplicates_;
    done.overflow = overflow_;
    done.entries = ctx_.items.Count();
    Report(done);
    if (overflowLost_)
      prompts_.Message(QStringLiteral("无法写入文件，超出的网址没有全部记录：") +
                       result.overflowFile);
    if (pagesNotRead_ > 0 || overflowNotWritten_ > 0)
      prompts_.Message(CapReport(pageCount_, pagesNotRead_, overflowNotWritten_));
    result.unreadPages = unreadPages_;
    if (!unreadPages_.isEmpty()) {
      // Appended: an earlier walk of this program run may have left its own.
      result.unreadPagesFile = ctx_.WorkingFile(kUnreadPagesFile);
      QFile file(result.unreadPagesFile);
      QByteArray lines;
      for (const QString& page : unreadPages_) lines += GbkLine(page);
      const auto mode = ctx_.unreadPagesStarted ? QIODevice::Append : QIODevice::Truncate;
      const bool written = file.open(QIODevice::WriteOnly | mode) &&
                           file.write(lines) == lines.size() && file.flush();
      ctx_.unreadPagesStarted = ctx_.unreadPagesStarted || written;
      QString message =
          QStringLiteral("有%1个商品列表页没有读取成功，可能缺少部分商品").arg(unreadPages_.size());
      message +=
          written ? QStringLiteral("，列表页网址记录在‘") + kUnreadPagesFile + QStringLiteral("’")
                  : QStringLiteral("，无法写入文件：") + result.unreadPagesFile;
      prompts_.Message(message);
    }
    return result;
  }

 private:
  void Report(const AddProgress& p) {
    if (progress_) progress_(p);
  }

  // The page when it answered normally with one of the item regions, after
  // the browser fallback for a blank page; nothing when it could not be
  // read.
  std::optional<QString> ReadListPage(const QString& address, const QStringList& params,
                                      Http::Ahead* sent = nullptr) {
    const Http::PageAnswer answer = FetchListPage(ctx_.http, address, sent);
    if (!answer.normal || TrimBlanks(answer.text).isEmpty() || !HasItemRegion(answer.text, params))
      return std::nullopt;
    return answer.text;
  }

  // The ids the page gave, in page order.
  QStringList WalkPage(const QString& page, long long p, const QStringList& params) {
    QStringList ids;
    ListPageCursor cursor(page, params, &links_);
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
      title = PlatformTitle(top.RetryWithEachCredential([&](const AppCredential& pair) {
        return top.ReadItemFields(id, QStringLiteral("title"), pair);
      }));
    }
    AppendItem(ctx_, id, title);
    duplicateSet_.Add(id);
    ++added_;
    ++appended_;
  }

  // Beyond the limit the address goes to the overflow file for a later
  // import, untested and without a title.
  void Overflow(const QString& id, long long p) {
    if (added_ == kAddLimit) {
      prompts_.Message(
          QStringLiteral("为了保证数据下载的完整性，一次下载2000件商品以内，其他的网址记录在‘超出的"
                         "网址.txt’，以后用导入网址的方式，再下载"));
      overflowFile_.setFileName(ctx_.WorkingFile(kAddOverflowFile));
      // The first overflow of a program run replaces an old file; a later
      // one goes after it, so that no earlier overflow is lost.
      const auto mode = ctx_.overflowStarted ? QIODevice::Append : QIODevice::Truncate;
      if (overflowFile_.open(QIODevice::WriteOnly | mode))
        ctx_.overflowStarted = true;
      else
        overflowLost_ = true;
    }
    if (OverflowFull()) {
      ++overflowNotWritten_;
      return;
    }
    if (overflowFile_.isOpen()) {
      const QByteArray line = GbkLine(ItemPageAddress(id, ctx_.config.ItemHost()));
      // A line the file does not take is lost: the run says so at its end.
      if (overflowFile_.write(line) != line.size() || !overflowFile_.flush()) {
        overflowLost_ = true;
        overflowFile_.close();
      }
    }
    ++added_;
    ++overflow_;
    AddProgress progress;
    progress.phase = AddProgress::Phase::Overflow;
    progress.pages = pageCount_;
    progress.page = p;
    progress.overflow = overflow_;
    Report(progress);
  }

  bool OverflowFull() const {
    return overflow_ >= ctx_.config.Bytes(QStringLiteral("collect/overflow_lines"));
  }

  AppContext& ctx_;
  Prompts& prompts_;
  const AddProgressCallback& progress_;
  DuplicateSet duplicateSet_;
  const AddressReaderOptions links_;  // how item links of list pages are read
  long long added_ = 0;     // the added counter: entries and overflow lines
  long long appended_ = 0;  // entries appended
  long long duplicates_ = 0;
  long long overflow_ = 0;
  long long pageCount_ = 0;
  QFile overflowFile_;
  bool overflowLost_ = false;
  QStringList unreadPages_;
  long long pagesNotRead_ = 0;        // past the page cap or a full overflow file
  long long overflowNotWritten_ = 0;  // addresses a full overflow file did not take
};

}  // namespace

AddResult CollectAddresses(AppContext& ctx, const AddRequest& request,
                           const AddProgressCallback& progress) {
  AddResult refused;
  const bool single = request.mode == CollectionMode::Item;
  const AddressReading reading = ReadAddress(request.address, AddressReaderOptionsOf(ctx.config));
  if (!CheckAddress(ctx, request.address, single, reading.Known())) {
    refused.outcome = AddResult::Outcome::AddressRefused;
    refused.refusal = reading.refusal;
    return refused;
  }

  const QStringList params = LoadUrlFinderParams(ctx);
  if (!ctx.CheckCredentials()) {
    refused.outcome = AddResult::Outcome::NoCredential;
    return refused;
  }

  // A short link or share code is followed before anything is added; one
  // that leads nowhere ends the action with a message that says what to
  // paste instead. Any other plain address is taken as it always was, byte
  // for byte; the reader decides for the rest.
  AddressReading target = reading;
  const bool resolve =
      reading.kind == AddressKind::ShortLink || reading.kind == AddressKind::ShareCode;
  if (!resolve && IsPlainAddress(request.address, single)) target = AddressReading();
  if (resolve) {
    ctx.top().PickRandomCredential();
    target = ResolveAddress(ctx, reading);
    if (!target.Known()) {
      ctx.prompts.Message(UnresolvedAddressMessage(target.refusal));
      refused.outcome = AddResult::Outcome::AddressRefused;
      refused.refusal = target.refusal;
      return refused;
    }
  }

  // A shop may lead only a browser to its list: the walk resolves such
  // pages with the browser engine.
  // The engine trusts the certificates the program's fetches trust.
  if (!ctx.http.HasResolverFactory())
    ctx.http.SetResolverFactory([caFile = ctx.config.Text(QStringLiteral("web/ca_file"))] {
      return MakeBrowserResolverTrusting(caFile);
    });
  AddRun run(ctx, progress);
  if (progress) progress(AddProgress());
  switch (target.kind) {
    case AddressKind::Item:
      run.Single(target.id);
      break;
    case AddressKind::Shop:
    case AddressKind::Category:
      // The mode chosen decides between the whole shop and one category;
      // a shop or category named in the item mode is walked as what it is.
      if (request.mode == CollectionMode::Shop)
        run.Walk(target.shopRoot, true, params);
      else if (request.mode == CollectionMode::Category || target.kind == AddressKind::Category)
        run.Walk(target.address, false, params);
      else
        run.Walk(target.shopRoot, true, params);
      break;
    default:
      // A plain address, taken as it always was.
      if (single)
        run.Single(TrimBlanks(ItemIdFromUrl(request.address).value_or(QString())));
      else
        run.Walk(request.address, request.mode == CollectionMode::Shop, params);
      break;
  }
  return run.Finish();
}

}  // namespace rivulo
