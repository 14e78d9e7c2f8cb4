// The server's listener: HTTP/1.1 with keep-alive over a few threads, each
// request read under limits (its header's size, its body's, the time from its
// first byte to its last however slowly it comes, the idle time between
// requests, connections from one address and in all) and handed to a Router.
// It stops on Stop() (or SIGTERM/SIGINT when asked to): no new connection,
// the requests in flight answered (for at most `stop_time`), then Run returns.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "server/metrics.h"
#include "server/router.h"

namespace ormen::world {

struct HttpLimits {
  std::size_t header_bytes = 8 * 1024;
  std::size_t body_bytes = 1024 * 1024;
  // From the first byte of a request to its last, and for writing an answer.
  std::chrono::milliseconds request_time{10'000};
  // A kept-alive connection waiting for its next request.
  std::chrono::milliseconds idle_time{60'000};
  int connections_per_address = 32;
  int connections = 4096;
  // How long the requests in flight may take to be answered after Stop().
  std::chrono::milliseconds stop_time{10'000};
  int threads = 0;  // 0: as many as the machine has cores
  // Addresses of proxies whose X-Forwarded-For's last hop is the client.
  std::vector<std::string> trusted_proxies;
  bool stop_on_signals = false;  // SIGTERM and SIGINT call Stop()
};

// "HOST:PORT" (an IPv4 literal, or an IPv6 one in brackets) split; false when
// it is not one.
bool SplitListen(const std::string& text, std::string& host, unsigned short& port);

class HttpServer {
 public:
  HttpServer(const Router& router, HttpLimits limits, Metrics* metrics);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds `listen` ("127.0.0.1:8080", "[::1]:0"); false with a one-line error.
  bool Listen(const std::string& listen, std::string& error);
  unsigned short Port() const;

  // Serves until stopped. Returns once the requests in flight are answered or
  // `stop_time` has passed.
  void Run();
  // Safe from any thread, more than once.
  void Stop();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// The key a client is known by (its bucket): a hash of its address with a
// salt of this run, so that the address itself is nowhere kept or logged.
std::string ClientKey(const std::string& address);

}  // namespace ormen::world
