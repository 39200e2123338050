// The open-platform client: signed GET requests to the REST gateway, the
// credential pool, and the readers of item and seller data.
//
// Answers are read by string search between tags, never by an XML parser;
// the readers' quirks (the first closing tag wins, several values read in a
// row continue after the previous opening tag) are part of the behaviour.
#pragma once

#include <QDateTime>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "platform/credentials.h"
#include "platform/priceoptions.h"

namespace rivulo {

class Http;
class Ui;

// One request: the method and its own parameters (name, raw value).
struct TopRequest {
  QString method;
  QList<std::pair<QString, QString>> params;
};

using Clock = std::function<QDateTime()>;

// Secret + (name + raw value for each parameter in ascending byte order of
// the names) + secret, through Md5Hex.
QString TopSign(const QList<std::pair<QString, QString>>& sortedParams, const QString& secret);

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

class TopClient {
 public:
  // `serviceSettings` are the 43 slots of the companion web service; the
  // price and stock options of ReadItemSkus are read from `ui` at call time.
  TopClient(Http& http, QStringList& serviceSettings, Credentials& credentials, Ui& ui,
            Clock clock, QRandomGenerator& random);

  // Gateway address (slot 0), "?", the parameters in ascending order with the
  // common ones, "&sign=" and the signature; a nick percent-encoded.
  QString RequestAddress(const TopRequest& request) const;

  // The pool check; does its work only while the App Key field does not hold
  // a number. False after "淘宝APP参数错误！！" was shown.
  bool EnsureCredentialPool();
  void PickRandomCredential();
  // Runs `read` with the current pair, then repeats it with each pool pair
  // in pool order while its result is empty after CleanText; the pair that
  // gave a result stays current. All empty: the first result is given back.
  QString RetryWithEachCredential(const std::function<QString()>& read);

  QString ReadItemFields(const QString& numIid, const QString& fields);
  QString ReadItemSkus(const QString& numIid, const QString& fields);
  QString ReadFoodSecurity(const QString& numIid, const QString& fields);
  QString FirstItemOfSeller(const QString& nick);
  QString ReadSellerCategories(const QString& nick);

  Credentials& credentials() { return credentials_; }

 private:
  QString Send(const TopRequest& request);

  Http& http_;
  QStringList& settings_;
  Credentials& credentials_;
  Ui& ui_;
  Clock clock_;
  QRandomGenerator& random_;
};

}  // namespace rivulo
