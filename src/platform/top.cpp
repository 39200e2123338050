#include "platform/top.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <algorithm>

#include "config/service.h"
#include "net/http.h"
#include "platform/priceoptions.h"
#include "text/md5.h"
#include "text/text.h"

namespace rivulo {

namespace {

const QString kItemGet = QStringLiteral("taobao.item.get");
const QString kItemsGet = QStringLiteral("taobao.items.get");
const QString kSellerCatsGet = QStringLiteral("taobao.sellercats.list.get");

// A field read that found nothing: 46 empty positions.
const QString kEmptyFieldRead = QString(45, QLatin1Char('\t'));

// The pool never grows beyond this many working pairs.
constexpr int kPoolLimit = 11;
// Scan bound used when the service's slot does not hold a number.
constexpr int kDefaultScanBound = 9;

TopRequest ItemGetRequest(const QString& numIid, const QString& fields) {
  return {kItemGet, {{QStringLiteral("fields"), fields}, {QStringLiteral("num_iid"), numIid}}};
}

// "error" names no method: only the error response passes as its answer.
bool IsErrorAnswer(const QString& answer) {
  return IsPlatformAnswer(answer, QStringLiteral("error"));
}

// Parameters whose values may hold text outside ASCII: sent percent-encoded.
bool IsNickParameter(const QString& name) {
  return name == QLatin1String("nick") || name == QLatin1String("nicks") ||
         name == QLatin1String("password_content");
}

// The position just past the first `marker` at or after `from`, or -1.
qsizetype PastMarker(const QString& text, const QString& marker, qsizetype from) {
  const qsizetype at = text.indexOf(marker, from);
  return at < 0 ? -1 : at + marker.size();
}

// The text from `from` up to the next `end`, or nothing when there is none.
std::optional<QString> TextUntil(const QString& text, qsizetype from, const QString& end) {
  const qsizetype at = text.indexOf(end, from);
  if (at < 0) return std::nullopt;
  return text.mid(from, at - from);
}

// The same with the end marker's finder. A value longer than any value of
// a unit or a category is taken as missing, so that openings that all
// share one far closing are not each copied up to it.
std::optional<QString> TextUntil(const QString& text, qsizetype from, MarkerFinder& end) {
  constexpr qsizetype kLongestValue = 65536;
  const qsizetype at = end.Find(from);
  if (at < 0 || at - from > kLongestValue) return std::nullopt;
  return text.mid(from, at - from);
}

}  // namespace

QString TopSign(const QList<std::pair<QString, QString>>& sortedParams, const QString& secret,
                const QString& signMethod) {
  QString text;
  for (const auto& [name, value] : sortedParams) {
    text += name;
    text += value;
  }
  // The HMAC methods key the digest with the secret instead of wrapping the
  // text in it.
  const auto hmac = [&](QCryptographicHash::Algorithm algorithm) {
    return QString::fromLatin1(QMessageAuthenticationCode::hash(Utf8PerUnit(text),
                                                                Utf8PerUnit(secret), algorithm)
                                   .toHex()
                                   .toUpper());
  };
  if (signMethod == QLatin1String("hmac")) return hmac(QCryptographicHash::Md5);
  if (signMethod == QLatin1String("hmac-sha256")) return hmac(QCryptographicHash::Sha256);
  return Md5Hex(secret + text + secret);
}

QString TagValue(const QString& answer, const QString& name) {
  const QString open = QLatin1Char('<') + name + QLatin1Char('>');
  const qsizetype start = PastMarker(answer, open, 0);
  if (start < 0) return QString();
  return TextUntil(answer, start, QLatin1String("</") + name + QLatin1Char('>'))
      .value_or(QString());
}

bool IsPlatformAnswer(const QString& answer, const QString& method) {
  QString root = method;
  if (root.startsWith(QLatin1String("taobao."))) root = root.mid(7);
  root.replace(QLatin1Char('.'), QLatin1Char('_'));
  root += QLatin1String("_response");
  const QString text = TrimBlanks(answer);
  if (text.startsWith(QLatin1Char('{'))) {
    // JSON: one object whose first member is the response or the error.
    if (!text.endsWith(QLatin1Char('}'))) return false;
    const QString first = TrimBlanks(text.mid(1));
    return first.startsWith(QLatin1Char('"') + root + QLatin1Char('"')) ||
           first.startsWith(QLatin1String("\"error_response\""));
  }
  // XML: after the declaration the root element, opened and closed again.
  qsizetype at = 0;
  if (text.startsWith(QLatin1String("<?xml"))) {
    at = text.indexOf(QLatin1String("?>"));
    if (at < 0) return false;
    at += 2;
  }
  while (at < text.size() && text.at(at).isSpace()) ++at;
  for (const QString& name : {root, QStringLiteral("error_response")}) {
    const QString open = QLatin1Char('<') + name;
    if (!text.mid(at, open.size() + 1).startsWith(open)) continue;
    const QChar after = at + open.size() < text.size() ? text.at(at + open.size()) : QChar();
    if (after != QLatin1Char('>') && after != QLatin1Char(' ') && after != QLatin1Char('/'))
      continue;
    if (text.mid(at, open.size() + 2) == open + QLatin1String("/>")) return true;
    return text.indexOf(QLatin1String("</") + name + QLatin1Char('>'), at) >= 0;
  }
  return false;
}

TopClient::TopClient(Http& http, QStringList& serviceSettings, Credentials& credentials,
                     Clock clock, QRandomGenerator& random)
    : http_(http),
      settings_(serviceSettings),
      credentials_(credentials),
      clock_(std::move(clock)),
      random_(random) {}

QString TopClient::RequestAddress(const TopRequest& request) const {
  return RequestAddress(request, {credentials_.secretField, credentials_.keyField});
}

QString TopClient::RequestAddress(const TopRequest& request, const AppCredential& pair) const {
  const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
  const QString timestamp = DateText(now.date(), QStringLiteral("yyyy-mm-dd")) + QLatin1Char(' ') +
                            TimeText(QStringLiteral("hh:mm:ss"), now.time());

  QList<std::pair<QString, QString>> params = {
      {QStringLiteral("app_key"), pair.key},
      {QStringLiteral("method"), request.method},
      {QStringLiteral("format"), settings_.value(slot::kFormat)},
      {QStringLiteral("sign_method"), settings_.value(slot::kSignMethod)},
      {QStringLiteral("timestamp"), timestamp},
      {QStringLiteral("v"), settings_.value(slot::kVersion)},
  };
  params += request.params;
  // Ascending byte order of the names: UTF-16 order equals byte order for the
  // ASCII names the platform uses.
  std::stable_sort(params.begin(), params.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  QString address = settings_.value(slot::kGateway) + QLatin1Char('?');
  bool first = true;
  for (const auto& [name, value] : params) {
    if (!first) address += QLatin1Char('&');
    first = false;
    address += name + QLatin1Char('=') + (IsNickParameter(name) ? PercentEncodeUtf8(value) : value);
  }
  address += QLatin1String("&sign=") +
             TopSign(params, pair.secret, TrimBlanks(settings_.value(slot::kSignMethod)));
  return address;
}

QString TopClient::Send(const TopRequest& request) {
  return Send(request, credentials_.Current());
}

QString TopClient::Send(const TopRequest& request, const AppCredential& pair) {
  return Answer(request, http_.FetchPageTextUtf8(RequestAddress(request, pair), kLongWait));
}

QString TopClient::Answer(const TopRequest& request, const QString& text) {
  // A proxy's error page or a cut-off document is a failed read, retried
  // like a refusal; searching it for tags would pass its <title> off as the
  // item's.
  const bool platform = IsPlatformAnswer(text, request.method);
  lastAnswered_ = platform && !IsErrorAnswer(text);
  return platform ? text : QString();
}

bool TopClient::PoolCheckNeeded() const { return !IsNumber(credentials_.keyField); }

bool TopClient::EnsureCredentialPool() {
  if (!PoolCheckNeeded()) return true;

  const QString boundText = settings_.value(slot::kCredentialScanBound);
  long long bound = IsNumber(boundText) ? RoundHalfEven(NumberValue(boundText)) : kDefaultScanBound;
  bound = std::min<long long>(bound, credentials_.rawSlots.size() - 1);

  const std::optional<QString> testId = ItemIdFromUrl(settings_.value(slot::kTestItem));
  credentials_.pool.clear();
  std::optional<AppCredential> lastTried;
  for (long long i = 1; i <= bound; i += 2) {
    const QString key = credentials_.rawSlots.value(i);
    if (TrimBlanks(key).isEmpty()) continue;
    const AppCredential pair{credentials_.rawSlots.value(i - 1), key};
    lastTried = pair;
    // Without an item id there is nothing to test the pair with.
    const QString title =
        testId ? CleanText(ReadItemFields(*testId, QStringLiteral("title"), pair)) : QString();
    if (title.isEmpty()) continue;
    credentials_.pool.append(pair);
    if (credentials_.pool.size() >= kPoolLimit) break;
  }
  // The last pair tried stays current, answered or not: its key, a number,
  // tells the next actions that the check is done.
  if (lastTried) credentials_.MakeCurrent(*lastTried);

  if (credentials_.pool.isEmpty()) return false;
  const AppCredential chosen = credentials_.Drawn(random_);
  while (settings_.size() <= slot::kChosenKey) settings_.append(QString());
  settings_[slot::kChosenSecret] = chosen.secret;
  settings_[slot::kChosenKey] = chosen.key;
  return true;
}

QString TopClient::RetryOverPool(const PairRead& read, const AppCredential& first,
                                 const std::function<bool(const QString&)>& done) {
  const QString result = read(first);
  if (done(result)) return result;
  const QList<AppCredential> pool = credentials_.pool;
  for (const AppCredential& pair : pool) {
    const QString again = read(pair);
    if (done(again)) {
      credentials_.MakeCurrent(pair);
      return again;
    }
  }
  if (!pool.isEmpty()) credentials_.MakeCurrent(pool.last());
  return result;
}

QString TopClient::RetryWithEachCredential(const PairRead& read) {
  // One answer of the platform is enough to know the read stands for the
  // item, also when it was empty.
  bool answered = false;
  bool passed = false;
  const QString result =
      RetryOverPool(read, credentials_.Current(), [&](const QString& text) {
        answered = answered || lastAnswered_;
        passed = !CleansToEmpty(text);
        return passed;
      });
  if (!passed) lastAnswered_ = answered;
  return result;
}

QString TopClient::RetryWhileUnanswered(const PairRead& read) {
  return RetryWhileUnanswered(read, credentials_.Current());
}

QString TopClient::RetryWhileUnanswered(const PairRead& read, const AppCredential& first) {
  return RetryOverPool(read, first, [this](const QString&) { return lastAnswered_; });
}

QString TopClient::ReadItemFields(const QString& numIid, const QString& fields) {
  return ReadItemFields(numIid, fields, credentials_.Current());
}

QString TopClient::ReadItemFields(const QString& numIid, const QString& fields,
                                  const AppCredential& pair) {
  return ItemAnswer(ReadItem(numIid, fields, pair)).Fields(fields);
}

QString ItemFieldsOfAnswer(const QString& answer, const QString& fields) {
  QStringList names;
  if (fields.contains(QLatin1String("prop_img")) || fields.contains(QLatin1String("item_img"))) {
    names << QStringLiteral("item");
  } else {
    for (const QString& part : fields.split(QLatin1Char(','))) names << TrimBlanks(part);
  }

  const bool blank = TrimBlanks(answer).isEmpty();
  QStringList values;
  bool any = false;
  const bool joined = names.size() > 1;
  for (const QString& name : names) {
    QString value = blank ? QString() : TrimBlanks(TagValue(answer, name));
    // The values are joined with TAB: one inside a value (an outer id, a
    // property text) would move every later position, and a line end would
    // split the row. Each becomes a blank.
    if (joined)
      for (QChar& c : value)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
          c = QLatin1Char(' ');
    any = any || !value.isEmpty();
    values << value;
  }
  return any ? values.join(QLatin1Char('\t')) : kEmptyFieldRead;
}

QString TopClient::ReadItemSkus(const QString& numIid, const QString& fields,
                                const PriceOptions& options) {
  return ItemAnswer(ReadItem(numIid, fields)).Skus(options);
}

QString SkusOfAnswer(const QString& answer, const PriceOptions& options) {
  const QString uniformQuantity = UniformQuantity(options.stock);

  // Each tag searched with its own finder: an answer of many units, or of
  // opening tags without their closings, is read in one pass.
  MarkerFinder priceOpen(answer, QStringLiteral("<price>"));
  MarkerFinder priceClose(answer, QStringLiteral("</price>"));
  MarkerFinder propertiesOpen(answer, QStringLiteral("<properties>"));
  MarkerFinder propertiesClose(answer, QStringLiteral("</properties>"));
  MarkerFinder quantityOpen(answer, QStringLiteral("<quantity>"));
  MarkerFinder quantityClose(answer, QStringLiteral("</quantity>"));
  QString result;
  qsizetype pos = 0;
  while ((pos = priceOpen.Past(pos)) >= 0) {
    const QString priceText = TextUntil(answer, pos, priceClose).value_or(QString());
    const QString price =
        AdjustedPrice(IsNumber(priceText) ? TrimBlanks(priceText) : QStringLiteral("0"), options);

    QString properties;
    const qsizetype afterProperties = propertiesOpen.Past(pos);
    if (afterProperties >= 0) {
      pos = afterProperties;
      properties = TextUntil(answer, pos, propertiesClose).value_or(QString());
    }

    QString quantity = QStringLiteral("0");
    if (options.uniformStock) {
      quantity = uniformQuantity;
    } else {
      const qsizetype afterQuantity = quantityOpen.Past(pos);
      if (afterQuantity >= 0) {
        pos = afterQuantity;
        const QString text = TextUntil(answer, pos, quantityClose).value_or(QString());
        quantity = IsNumber(text) ? NumberText(NumberValue(text)) : QStringLiteral("0");
      }
    }

    result += TrimBlanks(price) + QLatin1Char(':') + TrimBlanks(quantity) + QLatin1String("::") +
              TrimBlanks(properties) + QLatin1Char(';');
  }
  return result;
}

QString TopClient::ReadFoodSecurity(const QString& numIid, const QString& fields) {
  return ItemAnswer(ReadItem(numIid, fields)).FoodSecurity();
}

QString FoodSecurityOfAnswer(const QString& answer) {
  // An answer without the item element is a refusal or an error page: it
  // must read as empty, or its defaults would pass for details read and
  // stop the retry with other pairs.
  if (TrimBlanks(answer).isEmpty() || !answer.contains(QLatin1String("<item>"))) return QString();

  static const std::pair<const char*, const char16_t*> kDetails[] = {
      {"contact", u""},          {"design_code", u""},        {"factory", u""},
      {"factory_site", u""},     {"food_additive", u"无"},    {"mix", u""},
      {"period", u""},           {"plan_storage", u"无"},     {"prd_license_no", u"无"},
      {"product_date_end", u""}, {"product_date_start", u""}, {"stock_date_end", u""},
      {"stock_date_start", u""}, {"supplier", u""},
  };
  QStringList parts;
  qsizetype pos = 0;
  for (const auto& [tag, fallback] : kDetails) {
    const QString name = QLatin1String(tag);
    QString value = QString::fromUtf16(fallback);
    const qsizetype after = PastMarker(answer, QLatin1Char('<') + name + QLatin1Char('>'), pos);
    if (after >= 0) {
      pos = after;
      if (auto text = TextUntil(answer, pos, QLatin1String("</") + name + QLatin1Char('>')))
        value = *text;
    }
    parts << name + QLatin1Char(':') + value;
  }
  return parts.join(QLatin1Char(';'));
}

QString TopClient::FirstItemOfSeller(const QString& nick) {
  const QString answer = Send({kItemsGet,
                               {{QStringLiteral("fields"), QStringLiteral("num_iid")},
                                {QStringLiteral("nicks"), nick},
                                {QStringLiteral("order_by"), QStringLiteral("delist_time")}}});
  if (TrimBlanks(answer).isEmpty()) return QString();
  return TrimBlanks(TagValue(answer, QStringLiteral("num_iid")));
}

QString TopClient::ShareCodeAddress(const QString& code) {
  const QString answer = RetryWhileUnanswered([&](const AppCredential& pair) {
    return Send({QStringLiteral("taobao.wireless.share.tpwd.query"),
                 {{QStringLiteral("password_content"), code}}},
                pair);
  });
  return ShareCodeAddressOfAnswer(answer);
}

QString ShareCodeAddressOfAnswer(const QString& answer) {
  if (IsErrorAnswer(answer)) return QString();
  if (TrimBlanks(answer).startsWith(QLatin1Char('{'))) {
    // JSON: the first "url" member's string, its "\/" escapes undone.
    const QString url = ExtractAfterMarkers(answer, QStringLiteral("\"url\""), QStringLiteral("\""),
                                            QStringLiteral("\""));
    return ReplaceAll(url, QStringLiteral("\\/"), QStringLiteral("/")).trimmed();
  }
  return DecodeEntities(TagValue(answer, QStringLiteral("url"))).trimmed();
}

QString TopClient::ReadSellerCategories(const QString& nick) {
  return SellerCategoriesOfAnswer(Send({kSellerCatsGet, {{QStringLiteral("nick"), nick}}}));
}

QString SellerCategoriesOfAnswer(const QString& answer) {
  if (TrimBlanks(answer).isEmpty()) return QString();
  MarkerFinder cidOpen(answer, QStringLiteral("<cid>"));
  MarkerFinder cidClose(answer, QStringLiteral("</cid>"));
  MarkerFinder nameOpen(answer, QStringLiteral("<name>"));
  MarkerFinder nameClose(answer, QStringLiteral("</name>"));
  MarkerFinder parentOpen(answer, QStringLiteral("<parent_cid>"));
  QString result;
  qsizetype pos = 0;
  while ((pos = cidOpen.Past(pos)) >= 0) {
    const QString id = TextUntil(answer, pos, cidClose).value_or(QStringLiteral("0"));
    QString name;
    const qsizetype afterName = nameOpen.Past(pos);
    if (afterName >= 0) {
      pos = afterName;
      name = TextUntil(answer, pos, nameClose).value_or(QString());
    }
    const qsizetype afterParent = parentOpen.Past(pos);
    if (afterParent >= 0) pos = afterParent;
    result += name + QLatin1Char('#') + TrimBlanks(id) + QLatin1Char('#');
  }
  return result;
}

QString JoinFieldLists(const QStringList& lists) {
  QStringList fields;
  for (const QString& list : lists)
    for (const QString& part : list.split(QLatin1Char(','))) {
      const QString field = TrimBlanks(part);
      if (!field.isEmpty() && !fields.contains(field)) fields << field;
    }
  return fields.join(QLatin1Char(','));
}

ItemAnswer::ItemAnswer(const QString& answer) : answer_(answer) {
  const qsizetype open = PastMarker(answer_, QStringLiteral("<item>"), 0);
  if (open < 0) return;
  hasItem_ = true;
  // The children one after the other, each up to the first closing tag of
  // its name; a text that breaks the pattern ends the item there.
  qsizetype at = open;
  const qsizetype size = answer_.size();
  while (true) {
    while (at < size && answer_.at(at).isSpace()) ++at;
    if (at >= size || answer_.at(at) != QLatin1Char('<') ||
        answer_.mid(at, 2) == QLatin1String("</"))
      break;
    const qsizetype tagEnd = answer_.indexOf(QLatin1Char('>'), at);
    if (tagEnd < 0) break;
    qsizetype nameEnd = at + 1;
    while (nameEnd < tagEnd && !answer_.at(nameEnd).isSpace() &&
           answer_.at(nameEnd) != QLatin1Char('/'))
      ++nameEnd;
    const QString name = answer_.mid(at + 1, nameEnd - at - 1);
    if (answer_.at(tagEnd - 1) == QLatin1Char('/')) {
      if (!children_.contains(name)) children_.insert(name, {tagEnd + 1, tagEnd + 1});
      at = tagEnd + 1;
      continue;
    }
    const QString close = QLatin1String("</") + name + QLatin1Char('>');
    const qsizetype closeAt = answer_.indexOf(close, tagEnd + 1);
    if (closeAt < 0) break;
    if (!children_.contains(name)) children_.insert(name, {tagEnd + 1, closeAt});
    at = closeAt + close.size();
  }
}

QString ItemAnswer::Element(const QString& name) const {
  const auto it = children_.constFind(name);
  if (it == children_.cend()) return QString();
  return answer_.mid(it->first, it->second - it->first);
}

// Each value is read by the answer readers from the item's own child of
// its name alone, so that nothing nested elsewhere passes for it.
QString ItemAnswer::Fields(const QString& fields) const {
  if (fields.contains(QLatin1String("prop_img")) || fields.contains(QLatin1String("item_img")))
    return ItemFieldsOfAnswer(answer_, fields);
  QString own;
  for (const QString& part : fields.split(QLatin1Char(','))) {
    const QString name = TrimBlanks(part);
    if (children_.contains(name))
      own += QLatin1Char('<') + name + QLatin1Char('>') + Element(name) + QLatin1String("</") +
             name + QLatin1Char('>');
  }
  return ItemFieldsOfAnswer(own, fields);
}

QString ItemAnswer::Skus(const PriceOptions& options) const {
  return SkusOfAnswer(Element(QStringLiteral("skus")), options);
}

// The food-safety reader wants the item element: it gets the item with its
// food-safety details alone.
QString ItemAnswer::FoodSecurity() const {
  if (!hasItem_) return QString();
  return FoodSecurityOfAnswer(QLatin1String("<item>") + Element(QStringLiteral("food_security")) +
                              QLatin1String("</item>"));
}

QString TopClient::ReadItem(const QString& numIid, const QString& fields) {
  return ReadItem(numIid, fields, credentials_.Current());
}

QString TopClient::ReadItem(const QString& numIid, const QString& fields,
                            const AppCredential& pair) {
  return Send(ItemGetRequest(numIid, fields), pair);
}

struct TopClient::ItemAhead::State {
  TopRequest request;
  AppCredential pair;      // the pair the first read was signed with
  Http::Ahead first;
  Http::Ahead retry;       // with the pool's first pair, when the first brought no item
  std::function<void(const QString&)> done;
};

namespace {

// The item answer a body sent ahead brought, or "".
QString ItemAnswerOf(const QByteArray& body, bool whole) {
  const QString answer = whole ? DecodeBytes(body, QStringLiteral("utf-8")) : QString();
  return IsPlatformAnswer(answer, kItemGet) && !IsErrorAnswer(answer) ? answer : QString();
}

}  // namespace

TopClient::ItemAhead TopClient::SendItemAhead(const QString& numIid, const QString& fields,
                                              const AppCredential& pair,
                                              std::function<void(const QString& answer)> done) {
  ItemAhead ahead;
  auto state = std::make_shared<ItemAhead::State>();
  state->request = ItemGetRequest(numIid, fields);
  state->pair = pair;
  state->done = std::move(done);
  const std::weak_ptr<ItemAhead::State> weak = state;
  // The answer of a read that failed or was refused is asked once more
  // ahead, with the pair a read retries with first, so that the retry too
  // is in when the item is gathered.
  state->first = http_.SendAhead(
      http_.PageRequest(RequestAddress(state->request, pair), kLongWait),
      [this, weak](const QByteArray& body, bool whole) {
        const auto s = weak.lock();
        if (!s) return;
        const QString answer = ItemAnswerOf(body, whole);
        if (answer.isEmpty() && !credentials_.pool.isEmpty()) {
          s->retry = http_.SendAhead(
              http_.PageRequest(RequestAddress(s->request, credentials_.pool.first()), kLongWait),
              [weak](const QByteArray& again, bool whole) {
                const auto s = weak.lock();
                if (s && s->done) s->done(ItemAnswerOf(again, whole));
              });
          if (s->retry) return;
        }
        if (s->done) s->done(answer);
      });
  if (!state->first) return ahead;
  ahead.state_ = std::move(state);
  return ahead;
}

QString TopClient::ReadItem(ItemAhead& ahead) {
  const std::shared_ptr<ItemAhead::State> state = std::move(ahead.state_);
  if (!state) return QString();
  // `done` still tells of the answer when it comes in during this read:
  // the sender learns of it as of any other.
  int reads = 0;
  return RetryWhileUnanswered(
      [&](const AppCredential& pair) {
        Http::Ahead& sent = reads++ == 0 ? state->first : state->retry;
        if (sent) return Answer(state->request, http_.PageTextUtf8(sent));
        return Send(state->request, pair);
      },
      state->pair);
}

}  // namespace rivulo
