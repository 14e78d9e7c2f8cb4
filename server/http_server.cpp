/*
 * Accepts TCP connections, reads HTTP/1.1 requests from each one at a time and hands them to the
 * router, whose callback sends the answer. A connection loops through asynchronous steps, from
 * AwaitRequest by way of ReadHeader, ReadBody and BodyRead to Write and back, and the pending
 * step's callback keeps its session alive. Impl holds what the connections share: the counts and
 * the session list under one mutex, and the stopping flag. Listen must succeed before Run. After
 * BeginStop, the end of the last session or the stop timer stops the context, which lets Run
 * return.
 */
#include "server/http_server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

#include "server/beast_request.h"

namespace ormen::world {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// Drawn once, at the first call, so a client's key stays the same for the life of the process and
// differs in the next run.
std::uint64_t RunSalt() {
  static const std::uint64_t salt = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return salt;
}

// Blank text gives an empty string, which ClientAddress takes as no address given.
std::string Trim(std::string text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

class Session;

}  // namespace

std::string ClientKey(const std::string& address) {
  // FNV-1a over the salt and the address: enough to tell clients apart in
  // memory, nothing to read an address back from.
  std::uint64_t hash = 14695981039346656037ULL ^ RunSalt();
  for (const char c : address) {
    // Through unsigned char, since a negative char would be sign-extended and flip the hash's
    // upper bits too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  // Sixteen hex digits, zero-padded, and the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The last colon splits the text: "[::1]:80" gives "::1" and 80, while "::1:80" is refused because
// its host has a colon without brackets. Host names are refused too, as the host must parse as an
// address. `host` may have been written even when the result is false.
bool SplitListen(const std::string& text, std::string& host, unsigned short& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return false;
  }
  const std::string digits = text.substr(colon + 1);
  // At most five digits, so stoul cannot overflow; 70000 passes here and fails the range check
  // below.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long number = std::stoul(digits);
  if (number > 65535) return false;
  port = static_cast<unsigned short>(number);
  boost::system::error_code error;
  net::ip::make_address(host, error);
  return !error;
}

struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
  Impl(const Router& router_, HttpLimits limits_, Metrics* metrics_)
      : router(router_),
        limits(std::move(limits_)),
        metrics(metrics_),
        acceptor(net::make_strand(context)),
        stop_timer(context),
        signals(context) {
    for (const std::string& proxy : limits.trusted_proxies) {
      boost::system::error_code error;
      const auto address = net::ip::make_address(proxy, error);
      // Stored in the library's own spelling, the one Accept gets from the peer's address, so the
      // two compare equal as strings. An entry that does not parse is skipped.
      if (!error) trusted.insert(address.to_string());
    }
    if (metrics != nullptr) {
      metrics->Describe("ormen_http_connections", "gauge", "Connections open now.");
      metrics->Describe("ormen_http_connections_refused_total", "counter",
                        "Connections closed at once: too many from one address or in all.");
      metrics->Describe("ormen_http_timeouts_total", "counter",
                        "Connections closed by a time limit (a request too slow, idle).");
    }
  }

  void Accept();
  void Opened(const std::shared_ptr<Session>& session);
  void Closed(Session* session, const std::string& address, bool counted);
  void BeginStop();

  // Router and metrics are not owned: both must outlive this state, which pending callbacks can
  // keep alive after the HttpServer itself is gone. `metrics` may be null.
  const Router& router;
  const HttpLimits limits;
  Metrics* const metrics;
  // Declared before the acceptor, timer and signal set, which are built on it and must be
  // destroyed before it.
  net::io_context context;
  tcp::acceptor acceptor;
  net::steady_timer stop_timer;
  net::signal_set signals;
  std::set<std::string> trusted;
  std::atomic<bool> stopping{false};

  // Guards the three members below it. ~Session takes it through Closed, so the last reference to
  // a session must never be dropped while it is held.
  std::mutex mutex;
  std::unordered_map<std::string, int> per_address;
  // Weak, so the list does not prolong a session's life. The raw pointer is the key because the
  // destructor can still erase by it when the weak one has expired.
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  int open = 0;
};

namespace {

// One client connection. It is owned by the callbacks of its pending operations and by the
// router's callback, and is destroyed when the last of them goes. Its steps run on the stream's
// strand, so its fields need no lock.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<HttpServer::Impl> server, std::string address,
          bool counted)
      : stream_(std::move(socket)),
        server_(std::move(server)),
        address_(std::move(address)),
        counted_(counted) {}

  // The connection's place is given back here and not in Close: a session that a handler still
  // holds goes on counting against the limits.
  ~Session() { server_->Closed(this, address_, counted_); }

  // Apart from the constructor, because shared_from_this needs a shared_ptr that already owns the
  // session.
  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->AwaitRequest(); });
  }

  // From Stop(): an idle connection is closed now; a busy one after its
  // answer. One whose request has come but is not read yet is not idle: its
  // bytes in the socket are left to the read, and the read waiting is
  // cancelled rather than the socket closed, since it may already hold them
  // (its completion on its way); it ends the connection when it held none.
  void StopWhenIdle() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      if (self->busy_ || self->Pending()) return;
      self->stream_.cancel();
    });
  }

  // True when bytes of a request have come: in the buffer, or in the socket.
  bool Pending() {
    boost::system::error_code failed;
    return buffer_.size() > 0 || (stream_.socket().available(failed) > 0 && !failed);
  }

  void Close() {
    boost::system::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  const HttpLimits& limits() const { return server_->limits; }

  void AwaitRequest() {
    busy_ = false;
    // Stopping, a connection is closed between requests, unless the next
    // one has come already (sent before the stop, it is answered).
    if (server_->stopping && !Pending()) return Close();
    // A parser reads a single message, so each request gets a new one.
    parser_.emplace();
    LimitRequest(*parser_, limits().header_bytes, limits().body_bytes);
    // Bytes of a pipelined request may have been read along with the one before; waiting for the
    // socket could then wait for bytes that never come.
    if (buffer_.size() > 0) return ReadHeader();
    // The idle limit until the request's first byte, then the request's own.
    stream_.expires_after(limits().idle_time);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code error, std::size_t size) {
                              self->buffer_.commit(size);
                              if (error) return self->Ended(error);
                              self->ReadHeader();
                            });
  }

  void ReadHeader() {
    busy_ = true;
    // Set once for header and body together, as ReadBody does not renew it: with 10 seconds, a
    // header that took 8 leaves 2 for the body.
    stream_.expires_after(limits().request_time);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              self->HeaderRead(error);
                            });
  }

  void HeaderRead(beast::error_code error) {
    // Asked before the plain error check, so that a request over a limit gets an answer and not
    // just a closed connection.
    if (auto refusal = LimitRefusal(error)) return Refuse(std::move(*refusal));
    if (error) return Ended(error);
    // Checked before "100 Continue" is sent, so a client waiting for that word never starts
    // sending a body that would be refused.
    if (DeclaresTooLong(*parser_, limits().body_bytes))
      return Refuse(ErrorResponse(413, "the request's body is too large"));
    const auto& header = parser_->get();
    const auto expect = header[http::field::expect];
    if (!expect.empty() && beast::iequals(expect, "100-continue")) {
      // Static because async_write does not copy the bytes: they must last until the write
      // completes.
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      net::async_write(stream_, net::buffer(kContinue),
                       [self = shared_from_this()](beast::error_code failed, std::size_t) {
                         if (failed) return self->Ended(failed);
                         self->ReadBody();
                       });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       self->BodyRead(error);
                     });
  }

  void BodyRead(beast::error_code error) {
    if (auto refusal = LimitRefusal(error)) return Refuse(std::move(*refusal));
    if (error) return Ended(error);
    BeastMessage message = parser_->release();
    HttpRequest request = RequestOf(message);
    request.client = ClientKey(ClientAddress(request));
    // Kept in members, since the message ends with this function while the answer may come much
    // later.
    keep_alive_ = message.keep_alive();
    head_ = message.method() == http::verb::head;
    stream_.expires_never();  // the handler's time is its own (a verification's pool limits it)
    const std::string target(message.target());
    server_->router.HandleTarget(
        std::move(request), target, [self = shared_from_this()](HttpResponse response) {
          // The handler may answer from another thread, so the answer is posted to the strand. The
          // callback is to be called once, as each call starts a write of the same response_.
          net::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
            self->Write(std::move(response), self->keep_alive_);
          });
        });
  }

  // The header is believed only from a trusted proxy; anyone else could write what they like in
  // it. Its last part is the one that proxy added: "a, b" gives "b".
  std::string ClientAddress(const HttpRequest& request) const {
    if (server_->trusted.count(address_) == 0) return address_;
    const std::string forwarded = request.Header("x-forwarded-for");
    if (forwarded.empty()) return address_;
    const std::size_t comma = forwarded.rfind(',');
    const std::string last =
        Trim(comma == std::string::npos ? forwarded : forwarded.substr(comma + 1));
    return last.empty() ? address_ : last;
  }

  // An answer before the request is read whole: the connection ends after it.
  void Refuse(HttpResponse refusal) {
    busy_ = true;
    // Never kept alive: the unread rest of the body would be taken for the next request.
    Write(std::move(refusal), false);
  }

  void Write(HttpResponse answer, bool keep_alive) {
    busy_ = true;
    if (server_->stopping) keep_alive = false;
    // A member, because the write reads from it until it completes.
    response_ = {};
    response_.version(11);
    response_.result(static_cast<unsigned>(answer.status));
    response_.set(http::field::server, "ormen-server");
    std::string declared;
    for (auto& [name, value] : answer.headers) {
      // The handler's own length is used only for a HEAD answer, which has to state the length of
      // a body it does not carry. Otherwise prepare_payload derives it from the body, except for
      // 1xx and 304.
      if (beast::iequals(name, "content-length")) {
        declared = value;
        continue;
      }
      response_.set(name, value);
    }
    response_.body() = std::move(answer.body);
    response_.keep_alive(keep_alive);
    if (head_ && !declared.empty())
      response_.set(http::field::content_length, declared);
    else if (answer.status != 304 && answer.status >= 200)
      response_.prepare_payload();
    stream_.expires_after(limits().request_time);
    http::async_write(
        stream_, response_,
        [self = shared_from_this(), keep_alive](beast::error_code error, std::size_t) {
          if (error) return self->Ended(error);
          if (!keep_alive) {
            boost::system::error_code ignored;
            // Tells the client that the answer is complete, while the reading side stays open for
            // Linger.
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            return self->Linger();
          }
          // Reset because the next request may be refused before BodyRead sets it, and would then
          // be answered as a HEAD.
          self->head_ = false;
          self->AwaitRequest();
        });
  }

  // After an answer that ends the connection: what the client still sends
  // is read and dropped for a moment, so that the answer is not lost to a
  // reset. A moment in all and a little of it, not a moment a read: a
  // client that sends on and on (the gibibyte its refused request declared)
  // is closed anyway.
  void Linger() {
    // One deadline for all the reads, which Drop does not renew.
    stream_.expires_after(std::chrono::seconds(1));
    Drop(64 * 1024);
  }
  // `left` is what may still be dropped: from 65536, four full reads of 16384 bring it to the end
  // and the fourth closes the connection.
  void Drop(std::size_t left) {
    buffer_.clear();
    stream_.async_read_some(
        buffer_.prepare(16 * 1024),
        [self = shared_from_this(), left](beast::error_code error, std::size_t size) {
          if (error || size >= left) return self->Close();
          self->Drop(left - size);
        });
  }

  // A read cancelled by StopWhenIdle ends here too, but only a timeout is counted.
  void Ended(beast::error_code error) {
    if (error == beast::error::timeout && server_->metrics != nullptr)
      server_->metrics->Add("ormen_http_timeouts_total");
    Close();
  }

  beast::tcp_stream stream_;
  std::shared_ptr<HttpServer::Impl> server_;
  // The peer's own address, not a forwarded one: it is what the per-address count goes by.
  const std::string address_;
  const bool counted_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  bool busy_ = false;
  bool keep_alive_ = false;
  bool head_ = false;
};

}  // namespace

void HttpServer::Impl::Accept() {
  acceptor.async_accept(
      net::make_strand(context),
      [self = shared_from_this()](beast::error_code error, tcp::socket socket) {
        if (self->stopping || !self->acceptor.is_open()) return;
        if (!error) {
          boost::system::error_code failed;
          const auto peer = socket.remote_endpoint(failed);
          if (!failed) {
            const std::string address = peer.address().to_string();
            // A trusted proxy carries many clients, so it is spared the limit per address but
            // still counts in the total.
            const bool counted = self->trusted.count(address) == 0;
            bool take = true;
            {
              std::lock_guard lock(self->mutex);
              // Check and count happen under one lock, or two connections could both take the last
              // place.
              if (self->open >= self->limits.connections ||
                  (counted && self->per_address[address] >= self->limits.connections_per_address))
                take = false;
              if (take) {
                ++self->open;
                if (counted) ++self->per_address[address];
              } else if (counted && self->per_address[address] == 0) {
                self->per_address.erase(address);
              }
            }
            if (!take) {
              if (self->metrics != nullptr)
                self->metrics->Add("ormen_http_connections_refused_total");
              socket.close(failed);
            } else {
              auto session = std::make_shared<Session>(std::move(socket), self, address, counted);
              // Listed before it starts, so BeginStop can find it. One listed after BeginStop's
              // pass sees `stopping` in AwaitRequest instead.
              self->Opened(session);
              session->Start();
            }
          }
        }
        self->Accept();
      });
}

void HttpServer::Impl::Opened(const std::shared_ptr<Session>& session) {
  std::lock_guard lock(mutex);
  sessions[session.get()] = session;
  if (metrics != nullptr) metrics->Set("ormen_http_connections", "", open);
}

// Called from ~Session, so `session` is only a key here and must not be dereferenced.
void HttpServer::Impl::Closed(Session* session, const std::string& address, bool counted) {
  bool last = false;
  {
    std::lock_guard lock(mutex);
    sessions.erase(session);
    --open;
    if (counted && --per_address[address] <= 0) per_address.erase(address);
    if (metrics != nullptr) metrics->Set("ormen_http_connections", "", open);
    last = open == 0 && stopping;
  }
  // The last connection to end after a stop lets Run return without waiting for the timer.
  if (last) context.stop();
}

void HttpServer::Impl::BeginStop() {
  // Only the first call goes on; later ones return at once.
  if (stopping.exchange(true)) return;
  net::dispatch(acceptor.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->acceptor.close(ignored);
  });
  signals.cancel();
  std::vector<std::shared_ptr<Session>> alive;
  bool none = false;
  {
    std::lock_guard lock(mutex);
    // Strong references are collected here and used after the lock is released, since dropping one
    // may destroy its session, and Closed takes this mutex.
    for (auto& [key, weak] : sessions)
      if (auto session = weak.lock()) alive.push_back(std::move(session));
    none = open == 0;
  }
  for (const auto& session : alive) session->StopWhenIdle();
  alive.clear();
  // With no connection open, no Closed call will come to stop the context.
  if (none) {
    context.stop();
    return;
  }
  stop_timer.expires_after(limits.stop_time);
  stop_timer.async_wait([self = shared_from_this()](beast::error_code error) {
    if (!error) self->context.stop();
  });
}

HttpServer::HttpServer(const Router& router, HttpLimits limits, Metrics* metrics)
    : impl_(std::make_shared<Impl>(router, std::move(limits), metrics)) {}

// Does not wait for requests in flight. Run must have returned by now, as its threads use this
// object.
HttpServer::~HttpServer() {
  Stop();
  impl_->context.stop();
  // Sessions not yet ended (a handler still holding one) keep the state alive.
  std::lock_guard lock(impl_->mutex);
  impl_->sessions.clear();
}

bool HttpServer::Listen(const std::string& listen, std::string& error) {
  std::string host;
  unsigned short port = 0;
  if (!SplitListen(listen, host, port)) {
    error = "not an address to listen on (HOST:PORT, an IPv6 address in brackets): " + listen;
    return false;
  }
  // Cannot throw, as SplitListen has already parsed this host.
  const tcp::endpoint endpoint(net::ip::make_address(host), port);
  boost::system::error_code failed;
  impl_->acceptor.open(endpoint.protocol(), failed);
  // Must come before bind to have effect. A failed step skips the rest, so the error tells of the
  // first failure.
  if (!failed) impl_->acceptor.set_option(net::socket_base::reuse_address(true), failed);
  if (!failed) impl_->acceptor.bind(endpoint, failed);
  if (!failed) impl_->acceptor.listen(net::socket_base::max_listen_connections, failed);
  if (failed) {
    error = "cannot listen on " + listen + ": " + failed.message();
    return false;
  }
  return true;
}

// Gives the port the system chose when Listen was given 0, and 0 when nothing is bound.
unsigned short HttpServer::Port() const {
  boost::system::error_code ignored;
  return impl_->acceptor.local_endpoint(ignored).port();
}

void HttpServer::Run() {
  if (impl_->limits.stop_on_signals) {
    impl_->signals.add(SIGTERM);
    impl_->signals.add(SIGINT);
    impl_->signals.async_wait([impl = impl_](beast::error_code error, int) {
      if (!error) impl->BeginStop();
    });
  }
  // Before any thread runs the context: run() returns at once when there is no work, and the
  // pending accept is that work.
  impl_->Accept();
  int threads = impl_->limits.threads;
  // hardware_concurrency may give 0 when the number is unknown.
  if (threads <= 0) threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  std::vector<std::thread> others;
  // Counts from 1 because the calling thread serves as well: 4 threads means 3 started here.
  for (int i = 1; i < threads; ++i) others.emplace_back([this] { impl_->context.run(); });
  impl_->context.run();
  for (std::thread& thread : others) thread.join();
}

void HttpServer::Stop() { impl_->BeginStop(); }

}  // namespace ormen::world
