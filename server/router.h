// The routes of the server: a method and a path pattern ("/api/games/{id}")
// each, a handler for each, and what every request goes through before its
// handler (the target's decoding, 404 and 405, the submissions' token
// buckets) and after it (the headers every answer has, the counts of
// /metrics). The network (http_server.h) and the fuzz target both hand
// their requests to Router::Handle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/http_message.h"
#include "server/metrics.h"
#include "server/token_buckets.h"

namespace ormen::world {

class Router {
 public:
  // `metrics` and `buckets` may be null (nothing counted, nothing limited).
  Router(Metrics* metrics, TokenBuckets* buckets);

  // `pattern`: segments, each literal or a "{field}" that takes one
  // non-empty segment into HttpRequest::params. `metered`: a request takes a
  // token of its client's bucket first (429 + Retry-After without one).
  void Add(std::string method, std::string pattern, Handler handler, bool metered = false);
  // GET and HEAD requests outside /api/ that no route takes (the page's files).
  void SetFallback(Handler handler);

  // Answers `request` whose `path` and `query` are decoded already.
  void Handle(HttpRequest request, Respond respond) const;
  // Answers a request as it came: its target decoded first (400 when it is
  // not a path).
  void HandleTarget(HttpRequest request, const std::string& target, Respond respond) const;

 private:
  struct Route {
    std::string method;
    std::string pattern;
    std::vector<std::string> segments;
    Handler handler;
    bool metered = false;
  };
  void Finish(const std::string& route, HttpResponse response, const Respond& respond) const;

  Metrics* metrics_;
  TokenBuckets* buckets_;
  std::vector<Route> routes_;
  Handler fallback_;
};

// A JSON-free error answer of the API: {"error": "..."} is the API's; this is
// the plain one the front gives before any route (400, 404, 405, 429).
HttpResponse ErrorResponse(int status, const std::string& message);

}  // namespace ormen::world
