// One host of the offline world: an HTTP server on a free loopback port,
// running on its own thread, that records the requests it saw and can be
// told to misbehave per route (delay, dropped connection, truncated body,
// an endless body, an error answer every n-th call or at a rate).
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace sandbox {

class TlsAuthority;

// What a request looked like on the wire.
struct SeenRequest {
  std::string method;
  std::string path;                           // without the query
  std::string target;                         // path and raw query as sent
  std::map<std::string, std::string> params;  // decoded query parameters
};

// Misbehaviour for the routes whose path begins with a prefix.
struct Fault {
  std::chrono::milliseconds delay{0};  // before answering
  bool drop = false;                   // close the connection without an answer
  int truncateTo = -1;                 // send only the first n bytes of the body
  int errorEvery = 0;                  // every n-th call answers HTTP 500
  bool endless = false;                // the route's body repeated without end
  // This share of the calls (0 to 1) answers HTTP 500: which ones depends
  // only on the seed, the path and the call's number on that path, so a
  // run against the same world meets the same failures.
  double failRate = 0;
  unsigned long long seed = 0;
  // Calls are counted, and the rate drawn, per path and query instead of
  // per path (FaultKey): the pages of one list, or the reads of one item,
  // then meet the same failures in whatever order they are asked.
  bool byQuery = false;
};

// What the calls of `fault` are counted by: the path, or with byQuery the
// target as sent (path and query), leaving out a signed gateway call's
// timestamp, sign and app_key.
std::string FaultKey(const Fault& fault, const httplib::Request& req);

// Whether call number `call` (from 1) of `path` fails under `fault`'s rate.
bool FailsAtRate(const Fault& fault, const std::string& path, int call);

class LoopbackServer {
 public:
  // Binds 127.0.0.1 on a free port (or `port` when not 0). With `tls` the
  // host serves https with the authority's server certificate (which must
  // outlive the server).
  explicit LoopbackServer(int port = 0, const TlsAuthority* tls = nullptr);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  // Routes are matched by exact path; register them before Start().
  void Get(const std::string& path, Handler handler);
  // The same for POST requests (form parameters arrive in the request's params).
  void Post(const std::string& path, Handler handler);
  // A handler for every GET no exact route takes.
  void Fallback(Handler handler);

  // Starts serving on the server's thread; returns once the port listens.
  bool Start();
  void Stop();

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT", or "https://127.0.0.1:PORT" when serving TLS
  QString Root() const;
  bool Tls() const { return tls_; }

  // Faults, by path prefix ("" for every route). Safe to change while serving.
  void SetFault(const std::string& pathPrefix, const Fault& fault);
  void ClearFaults();
  // Every answer leaves this long after its request arrived, the host's own
  // work included (the world's --latency-ms); a fault's delay comes on top.
  void SetLatency(std::chrono::milliseconds latency);

  std::vector<SeenRequest> Requests() const;
  size_t RequestCount() const;
  void ClearRequests();

  // The underlying server, for routes with patterns.
  httplib::Server& Raw();

  // Holds a handler for `duration`, or until Stop(): a slow or silent answer
  // never keeps the server from shutting down. False when cut short by Stop().
  bool Pause(std::chrono::milliseconds duration);

 private:
  // The fault that answers a request, and the request's number among those
  // it counts (FaultKey).
  struct FaultCall {
    Fault fault;
    int call;
    std::string key;
  };
  std::optional<FaultCall> RecordRequest(const httplib::Request& req);
  void Dispatch(const httplib::Request& req, httplib::Response& res, const Handler& handler);
  void SendEndlessly(httplib::Response& res);
  static void Truncate(httplib::Response& res, size_t keep);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  int wantedPort_ = 0;
  bool tls_ = false;
  Handler fallback_;
  mutable std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  std::map<std::string, Fault> faults_;
  std::map<std::string, int> calls_;
  std::atomic<long long> latencyMs_{0};
  std::condition_variable stopping_;
  bool stopped_ = false;  // guarded by mutex_
};

// The route pattern that matches exactly `path` (for routes set on Raw()).
std::string ExactPathPattern(const std::string& path);

// Parses fault texts "PREFIX:kind=value[,kind=value]" where kind is
// delay (ms), drop (1), truncate (bytes), endless (1) or error-every (n); several
// delay (ms), drop (1), truncate (bytes), error-every (n), fail-rate (a
// share from 0 to 1) or seed (of fail-rate, 0 when not given); several
// specifications are separated by ";". Returns false on a malformed text.
bool ParseFaults(const std::string& spec, std::vector<std::pair<std::string, Fault>>& out,
                 std::string* error);

}  // namespace sandbox
