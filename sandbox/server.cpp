#include "server.h"

#include <httplib.h>

#include <sstream>
#include <string_view>

#include "tls.h"

namespace sandbox {

namespace {

std::unique_ptr<httplib::Server> NewServer(const TlsAuthority* tls) {
  if (!tls) return std::make_unique<httplib::Server>();
  return std::make_unique<httplib::SSLServer>(tls->ServerCertificate(), tls->ServerKey());
}

}  // namespace

LoopbackServer::LoopbackServer(int port, const TlsAuthority* tls)
    : server_(NewServer(tls)), wantedPort_(port), tls_(tls != nullptr) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(8); };
  // Keep-alive connections would hold the pool's threads; each request of
  // the client stands on its own anyway.
  server_->set_keep_alive_max_count(1);
  // The library compresses a text answer with brotli, at its slowest
  // setting, whenever the client accepts it: milliseconds per answer that
  // every test and benchmark would spend on the simulator. Such clients get
  // gzip instead, as from many a real server.
  server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    // The library's request object is its own and not const; only the
    // handler's view of it is.
    auto& headers = const_cast<httplib::Request&>(req).headers;
    const auto it = headers.find("Accept-Encoding");
    if (it != headers.end() && it->second.find("br") != std::string::npos) {
      std::string kept;
      std::stringstream codings(it->second);
      for (std::string coding; std::getline(codings, coding, ',');) {
        coding.erase(0, coding.find_first_not_of(' '));
        if (coding.find("br") != std::string::npos) continue;
        kept += (kept.empty() ? "" : ", ") + coding;
      }
      it->second = kept;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

LoopbackServer::~LoopbackServer() { Stop(); }

std::string ExactPathPattern(const std::string& path) {
  std::string pattern;
  for (char c : path) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

void LoopbackServer::Get(const std::string& path, Handler handler) {
  server_->Get(ExactPathPattern(path),
               [this, handler](const httplib::Request& req, httplib::Response& res) {
                 Dispatch(req, res, handler);
               });
}

void LoopbackServer::Post(const std::string& path, Handler handler) {
  server_->Post(ExactPathPattern(path),
                [this, handler](const httplib::Request& req, httplib::Response& res) {
                  Dispatch(req, res, handler);
                });
}

void LoopbackServer::Fallback(Handler handler) {
  fallback_ = std::move(handler);
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Dispatch(req, res, fallback_);
  });
}

// The request goes into the log; the fault of the longest prefix that
// matches its path, if any, counts it.
std::optional<LoopbackServer::FaultCall> LoopbackServer::RecordRequest(
    const httplib::Request& req) {
  SeenRequest seen{req.method, req.path, req.target, {}};
  for (const auto& [k, v] : req.params) seen.params[k] = v;
  std::lock_guard<std::mutex> lock(mutex_);
  seen_.push_back(seen);
  std::optional<FaultCall> matched;
  size_t best = 0;
  for (const auto& [prefix, f] : faults_) {
    if (req.path.rfind(prefix, 0) == 0 && (!matched || prefix.size() >= best)) {
      matched = FaultCall{f, 0, std::string()};
      best = prefix.size();
    }
  }
  if (matched) {
    matched->key = FaultKey(matched->fault, req);
    matched->call = ++calls_[matched->key];
  }
  return matched;
}

void LoopbackServer::Dispatch(const httplib::Request& req, httplib::Response& res,
                              const Handler& handler) {
  const std::optional<FaultCall> faulty = RecordRequest(req);
  const Fault fault = faulty ? faulty->fault : Fault();
  // The latency runs from the request to its answer and takes in the
  // host's own work (drawing a picture, building an answer), as a real
  // host's work hides in the network's delay: with a latency set, every
  // answer leaves that long after its request arrived, whatever the host
  // did meanwhile. Waiting at the end of the dispatch holds the answer,
  // which is sent after it.
  struct LatencyWait {
    LoopbackServer* server;
    std::chrono::steady_clock::time_point until;
    ~LatencyWait() {
      if (std::chrono::steady_clock::now() >= until) return;
      std::unique_lock<std::mutex> lock(server->mutex_);
      server->stopping_.wait_until(lock, until, [this] { return server->stopped_; });
    }
  } latencyWait{this, std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(latencyMs_.load()) +
                          (faulty ? fault.delay : std::chrono::milliseconds(0))};
  if (!faulty) {
    handler(req, res);
    return;
  }
  if (fault.delay.count() > 0) Pause(fault.delay);
  if (fault.drop) {
    // Close without answering: the content provider fails at once.
    res.set_content_provider(1, "text/plain",
                             [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  if ((fault.errorEvery > 0 && faulty->call % fault.errorEvery == 0) ||
      FailsAtRate(fault, faulty->key, faulty->call)) {
    res.status = 500;
    res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
    return;
  }
  handler(req, res);
  if (fault.endless)
    SendEndlessly(res);
  else if (fault.truncateTo >= 0 && static_cast<size_t>(fault.truncateTo) < res.body.size())
    Truncate(res, static_cast<size_t>(fault.truncateTo));
}

// The body again and again, without a length, until the client goes away
// or the server stops: a host that never ends its answer.
void LoopbackServer::SendEndlessly(httplib::Response& res) {
  const std::string unit = res.body.empty() ? std::string(4096, 'x') : res.body;
  const std::string type = res.get_header_value("Content-Type");
  res.body.clear();
  res.set_chunked_content_provider(type.empty() ? "text/plain" : type,
                                   [this, unit](size_t, httplib::DataSink& sink) {
                                     {
                                       std::lock_guard<std::mutex> lock(mutex_);
                                       if (stopped_) return false;
                                     }
                                     return sink.write(unit.data(), unit.size());
                                   });
}

// Announces the whole length but sends only the first `keep` bytes, then
// closes.
void LoopbackServer::Truncate(httplib::Response& res, size_t keep) {
  const std::string whole = res.body;
  const std::string type = res.get_header_value("Content-Type");
  res.body.clear();
  res.set_content_provider(whole.size(), type.empty() ? "text/plain" : type.c_str(),
                           [whole, keep](size_t offset, size_t, httplib::DataSink& sink) {
                             if (offset < keep) {
                               sink.write(whole.data() + offset, keep - offset);
                               return true;
                             }
                             return false;
                           });
}

bool LoopbackServer::Start() {
  if (thread_.joinable()) return true;
  // A TLS server without its certificate cannot answer anyone.
  if (!server_->is_valid()) return false;
  if (wantedPort_ > 0) {
    if (!server_->bind_to_port("127.0.0.1", wantedPort_)) return false;
    port_ = wantedPort_;
  } else {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // The socket listens from the bind on: connections made before the
  // accept loop runs wait in the backlog. But the server's stop() is lost
  // until that loop has begun, and a Stop() right after Start() would then
  // wait for ever: hold on until it runs (a matter of a thread start).
  for (int i = 0; i < 5000 && !server_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void LoopbackServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  stopping_.notify_all();
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

QString LoopbackServer::Root() const {
  return (tls_ ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1"))
      .arg(port_);
}

void LoopbackServer::SetFault(const std::string& pathPrefix, const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[pathPrefix] = fault;
}

void LoopbackServer::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  calls_.clear();
}

void LoopbackServer::SetLatency(std::chrono::milliseconds latency) { latencyMs_ = latency.count(); }

std::vector<SeenRequest> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

size_t LoopbackServer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_.size();
}

void LoopbackServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  seen_.clear();
}

httplib::Server& LoopbackServer::Raw() { return *server_; }

bool LoopbackServer::Pause(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !stopping_.wait_for(lock, duration, [this] { return stopped_; });
}

std::string FaultKey(const Fault& fault, const httplib::Request& req) {
  if (!fault.byQuery) return req.path;
  // The target as sent, without the parameters a signed gateway call
  // changes from one call of the same read to the next and from pair to
  // pair: the same read meets the same failures whenever it is asked and
  // whichever pair signs it.
  const std::string& target = req.target;
  const size_t query = target.find('?');
  if (query == std::string::npos) return target;
  std::string key = target.substr(0, query);
  char separator = '?';
  size_t from = query + 1;
  while (from <= target.size()) {
    size_t to = target.find('&', from);
    if (to == std::string::npos) to = target.size();
    const std::string_view part(target.data() + from, to - from);
    const std::string_view name = part.substr(0, part.find('='));
    if (name != "timestamp" && name != "sign" && name != "app_key") {
      key += separator;
      key += part;
      separator = '&';
    }
    from = to + 1;
  }
  return key;
}

bool FailsAtRate(const Fault& fault, const std::string& path, int call) {
  if (fault.failRate <= 0) return false;
  // FNV-1a over the path, mixed with the seed and the call by SplitMix64:
  // the same on every machine and every run.
  unsigned long long h = 14695981039346656037ull;
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  unsigned long long z =
      h ^ (fault.seed * 0x9E3779B97F4A7C15ull) ^ static_cast<unsigned long long>(call);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53) < fault.failRate;
}

bool ParseFaults(const std::string& spec, std::vector<std::pair<std::string, Fault>>& out,
                 std::string* error) {
  std::stringstream all(spec);
  std::string one;
  while (std::getline(all, one, ';')) {
    if (one.empty()) continue;
    const auto colon = one.find(':');
    if (colon == std::string::npos) {
      if (error) *error = "fault '" + one + "' lacks 'PREFIX:'";
      return false;
    }
    Fault fault;
    std::stringstream kinds(one.substr(colon + 1));
    std::string kv;
    while (std::getline(kinds, kv, ',')) {
      const auto eq = kv.find('=');
      const std::string kind = kv.substr(0, eq);
      if (kind == "fail-rate") {
        double rate = -1;
        try {
          size_t used = 0;
          const std::string text = eq == std::string::npos ? "" : kv.substr(eq + 1);
          rate = std::stod(text, &used);
          if (used != text.size()) rate = -1;
        } catch (...) {
        }
        if (!(rate >= 0 && rate <= 1)) {
          if (error) *error = "fault value of '" + kv + "' is not a share from 0 to 1";
          return false;
        }
        fault.failRate = rate;
        continue;
      }
      long long value = 0;
      try {
        value = eq == std::string::npos ? 1 : std::stoll(kv.substr(eq + 1));
      } catch (...) {
        if (error) *error = "fault value of '" + kv + "' is not a number";
        return false;
      }
      if (value < 0) {
        if (error) *error = "fault value of '" + kv + "' is negative";
        return false;
      }
      if (kind == "delay")
        fault.delay = std::chrono::milliseconds(value);
      else if (kind == "drop")
        fault.drop = value != 0;
      else if (kind == "truncate")
        fault.truncateTo = static_cast<int>(value);
      else if (kind == "endless")
        fault.endless = value != 0;
      else if (kind == "error-every")
        fault.errorEvery = static_cast<int>(value);
      else if (kind == "seed")
        fault.seed = static_cast<unsigned long long>(value);
      else if (kind == "by-query")
        fault.byQuery = value != 0;
      else {
        if (error) *error = "unknown fault kind '" + kind + "'";
        return false;
      }
    }
    out.emplace_back(one.substr(0, colon), fault);
  }
  return true;
}

}  // namespace sandbox
