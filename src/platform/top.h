// The open-platform client: signed GET requests to the REST gateway, the
// credential pool, and the readers of item and seller data.
//
// Answers are read by string search between tags, never by an XML parser;
// the readers' quirks (the first closing tag wins, several values read in a
// row continue after the previous opening tag) are part of the behaviour.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

#include "net/http.h"
#include "platform/credentials.h"
#include "platform/priceoptions.h"

namespace rivulo {

struct PriceOptions;

// One request: the method and its own parameters (name, raw value).
struct TopRequest {
  QString method;
  QList<std::pair<QString, QString>> params;
};

using Clock = std::function<QDateTime()>;

// The signature of a request: the text of name + raw value for each
// parameter in ascending byte order of the names; with `signMethod` "hmac"
// its HMAC-MD5 and with "hmac-sha256" its HMAC-SHA256, the secret as the
// key; with any other method (the platform's default "md5") the MD5 of
// secret + text + secret. Upper-case hex of the UTF-8 bytes' digest.
QString TopSign(const QList<std::pair<QString, QString>>& sortedParams, const QString& secret,
                const QString& signMethod = QString());

// The text between the first "<name>" and the first "</name>" after it.
QString TagValue(const QString& answer, const QString& name);

// What the readers of TopClient make of an answer, apart from the request:
// the values of `fields` joined with TAB (ReadItemFields), the units
// (ReadItemSkus) under the price and stock options, the food-safety details
// (ReadFoodSecurity) and the seller's categories (ReadSellerCategories).
QString ItemFieldsOfAnswer(const QString& answer, const QString& fields);
QString SkusOfAnswer(const QString& answer, const PriceOptions& options);
QString FoodSecurityOfAnswer(const QString& answer);
QString SellerCategoriesOfAnswer(const QString& answer);
// The `url` of a `taobao.wireless.share.tpwd.query` answer (XML or JSON);
// "" for an error answer or none.
QString ShareCodeAddressOfAnswer(const QString& answer);
// True when `answer` is a whole answer of the platform to `method`: an XML
// document whose root is the method's response element ("item_get_response"
// for "taobao.item.get") or "error_response", opened and closed, or the same
// in the JSON form. An HTML page of a proxy, or a document cut off, is none.
bool IsPlatformAnswer(const QString& answer, const QString& method);

// The field lists joined into one, each field once, in first-seen order: the
// fields of one `taobao.item.get` that answers several reads.
QString JoinFieldLists(const QStringList& lists);

// One answer of `taobao.item.get`, read field by field. Each value is read
// inside the item's own child element of that name, so that a value of a
// unit, a picture or a group (a unit's `price`) is never taken for the
// item's; a field the item lacks is an empty value.
class ItemAnswer {
 public:
  explicit ItemAnswer(const QString& answer);

  // The content of the item's child element `name`, or "".
  QString Element(const QString& name) const;
  // The values of the comma-separated `fields` joined by TAB, or 45 TABs
  // when none has a value. Picture fields ask for the whole item.
  QString Fields(const QString& fields) const;
  // Per unit "price:quantity::properties;", the price adjusted and the
  // quantity made uniform by `options`.
  QString Skus(const PriceOptions& options) const;
  // The food-safety details "name:value" joined by ";", with their defaults;
  // "" when the answer holds no item.
  QString FoodSecurity() const;

 private:
  QString answer_;
  bool hasItem_ = false;  // the answer holds the item element
  // Child name → its content (the first child of that name).
  QHash<QString, std::pair<qsizetype, qsizetype>> children_;
};

class TopClient {
 public:
  // `serviceSettings` are the 43 slots of the companion web service.
  TopClient(Http& http, QStringList& serviceSettings, Credentials& credentials, Clock clock,
            QRandomGenerator& random);

  // Gateway address (slot 0), "?", the parameters in ascending order with the
  // common ones, "&sign=" and the signature; a nick percent-encoded.
  // Signed with the current pair, or with `pair`.
  QString RequestAddress(const TopRequest& request) const;
  QString RequestAddress(const TopRequest& request, const AppCredential& pair) const;

  // True while the App Key field does not hold a number: the next pool
  // check tries the credentials (the caller shows its waiting panel).
  bool PoolCheckNeeded() const;
  // The pool check; does its work only while PoolCheckNeeded(). False when
  // no pair gave a well-formed item answer for the test item: the caller
  // tells the user ("淘宝APP参数错误！！").
  bool EnsureCredentialPool();
  void PickRandomCredential() { credentials_.PickRandom(random_); }
  // A read that takes the pair it signs with.
  using PairRead = std::function<QString(const AppCredential& pair)>;
  // Runs `read` with the current pair, then repeats it with each pool pair
  // in pool order while its result is empty after CleanText; the pair that
  // gave a result becomes current, or the last pool pair when none did.
  // All empty: the first result is given back.
  QString RetryWithEachCredential(const PairRead& read);
  // Runs `read` with `first` (the current pair when not given), then, while
  // it brought no answer of the platform (a failed transfer, an error page,
  // a refusal), with each pool pair in turn; the pair that answered becomes
  // current, or the last pool pair when none did. An empty answer of the
  // platform is an answer.
  QString RetryWhileUnanswered(const PairRead& read);
  QString RetryWhileUnanswered(const PairRead& read, const AppCredential& first);
  // Whether the last request brought the platform's answer for the item:
  // its response document, not an error response, not a page of something
  // else. A read whose last request was not answered may not stand for the
  // item's data.
  bool LastReadAnswered() const { return lastAnswered_; }

  // The whole answer of one `taobao.item.get` for `fields`, signed with the
  // current pair or `pair`; "" when what came back is no answer of the
  // platform.
  QString ReadItem(const QString& numIid, const QString& fields);
  QString ReadItem(const QString& numIid, const QString& fields, const AppCredential& pair);

  // An item read sent ahead, owned by whoever sent it: dropping it cancels
  // what is on its way. It holds the read signed with the pair it was sent
  // with and, when that brought no item answer, the same read sent once
  // more with the pool's first pair (the pair RetryWhileUnanswered tries
  // next). Moves, never copies.
  class ItemAhead {
   public:
    explicit operator bool() const { return bool(state_); }

   private:
    friend class TopClient;
    struct State;
    std::shared_ptr<State> state_;
  };
  // Sends the read of `numIid` for `fields` ahead, signed with `pair`.
  // `done` is called from the event loop with the item answer ("" when
  // none came, after the retry) once it is in. Empty, and nothing sent,
  // when no request can be made of it.
  ItemAhead SendItemAhead(const QString& numIid, const QString& fields, const AppCredential& pair,
                          std::function<void(const QString& answer)> done = {});
  // The read of RetryWhileUnanswered over `ahead`: its first answer stands
  // for the read with the pair it was sent with, its retry for the read
  // with the pool's first pair, and the further pool pairs are read now.
  // The handle is empty afterwards; its `done` is still called when the
  // answer comes in during the read.
  QString ReadItem(ItemAhead& ahead);

  QString ReadItemFields(const QString& numIid, const QString& fields);
  QString ReadItemFields(const QString& numIid, const QString& fields, const AppCredential& pair);
  // Each unit's price adjusted and its quantity made uniform by `options`.
  QString ReadItemSkus(const QString& numIid, const QString& fields, const PriceOptions& options);
  QString ReadFoodSecurity(const QString& numIid, const QString& fields);
  QString FirstItemOfSeller(const QString& nick);
  QString ReadSellerCategories(const QString& nick);
  // The address a share code ("￥…￥") stands for, by
  // `taobao.wireless.share.tpwd.query` (its answer's `url`), each pool pair
  // tried while the platform does not answer; "" when it gives none.
  QString ShareCodeAddress(const QString& code);

  Credentials& credentials() { return credentials_; }

 private:
  // The answer, or "" when what came back is no answer of the platform;
  // signed with the current pair or `pair`.
  QString Send(const TopRequest& request);
  QString Send(const TopRequest& request, const AppCredential& pair);
  // What `text`, the body of `request`'s answer, is worth: itself when it
  // is an answer of the platform, else "". Records LastReadAnswered.
  QString Answer(const TopRequest& request, const QString& text);
  // The pair that answered, or the last pool pair when none did, stays
  // current after a retry over the pool.
  QString RetryOverPool(const PairRead& read, const AppCredential& first,
                        const std::function<bool(const QString&)>& done);

  Http& http_;
  QStringList& settings_;
  Credentials& credentials_;
  bool lastAnswered_ = false;
  Clock clock_;
  QRandomGenerator& random_;
};

}  // namespace rivulo
