// The simulated open-platform REST gateway.
//
// It answers taobao.item.get, taobao.items.get, taobao.sellercats.list.get
// and taobao.wireless.share.tpwd.query (the catalog's "share_codes") from a
// Catalog the way the live gateway did:
// signed requests checked against the registered App Secret, a timestamp
// window, per-key call limits, XML answers with the live declaration,
// children in alphabetical order, entity-escaped text, list wrappers and the
// trailing server comment, and the live error answers. docs/sandbox.md lists
// the checks in the order they are made.
#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "catalog.h"
#include "server.h"

namespace sandbox {

inline constexpr char kGatewayPath[] = "/router/rest";

// The signature of a request: each parameter (sign excluded) as name and
// raw value in ascending byte order of the names; for "md5" the MD5 of
// secret + that text + secret, for "hmac" and "hmac-sha256" the HMAC-MD5 or
// HMAC-SHA256 of the text with the secret as key; upper-case hex digits.
// The parameters are the decoded bytes as received.
std::string GatewaySignature(const std::map<std::string, std::string>& params, const std::string& secret,
                             const std::string& signMethod = "md5");

class Gateway {
 public:
  explicit Gateway(const Catalog& catalog);

  // Answers `path` (GET and POST; other HTTP methods get error 9). Faults are
  // those of the server's routes (LoopbackServer::SetFault on the path).
  void Register(LoopbackServer& server, const std::string& path = kGatewayPath);

  // The clock the timestamp window is measured against; local time unless set.
  void SetClock(std::function<QDateTime()> clock);

  // Changes the catalog while serving (an item deleted in the middle of a run).
  void Update(const std::function<void(Catalog&)>& change);

  // Calls counted against an app's limit so far, and a fresh start for all keys.
  int CallCount(const QString& key) const;
  void ResetCallCounts();

  struct Answer {
    std::string body;         // UTF-8
    std::string contentType;
  };
  // The answer to one request: its HTTP method and decoded parameters (the
  // first value of a repeated name counts).
  Answer Handle(const std::string& httpMethod, const std::multimap<std::string, std::string>& params);

 private:
  struct Request;
  Answer Error(const Request& request, int code, const QString& msg, const QString& subCode = QString(),
               const QString& subMsg = QString());
  Answer ItemGet(const Request& request);
  Answer ItemsGet(const Request& request);
  Answer SellerCatsGet(const Request& request);
  Answer ShareCodeQuery(const Request& request);

  mutable std::mutex mutex_;
  Catalog catalog_;
  std::function<QDateTime()> clock_;
  QMap<QString, int> calls_;
  quint64 answers_ = 0;
};

}  // namespace sandbox
