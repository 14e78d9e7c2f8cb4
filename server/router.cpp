/*
 * Turns a request into exactly one handler call or one error answer. A request's path is split
 * into segments and tried against the routes in the order they were added; the first whose path
 * and method both fit gets it. Without one, the answer is 405, 404 or the fallback, in that order
 * of checks. Answers made here and those a handler gives through its callback both leave through
 * Finish, which adds the common header and counts them. Handling reads the route list without a
 * lock, so routes are added before requests arrive.
 */
#include "server/router.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace ormen::world {
namespace {

// Skips the first character, taken to be the slash, and keeps empty segments: "/a/" gives "a" and
// "", so it does not match "/a". "/" gives one empty segment, an empty path none.
std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = path.find('/', start);
    segments.push_back(
        path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return segments;
}

bool Matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path,
             std::map<std::string, std::string>& params) {
  if (pattern.size() != path.size()) return false;
  // Collected apart, so a pattern that fails halfway leaves the caller's params untouched.
  std::map<std::string, std::string> found;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::string& part = pattern[i];
    // "{id}" has size 4 and yields the name "id"; "{}" is too short and counts as a literal.
    if (part.size() > 2 && part.front() == '{' && part.back() == '}') {
      if (path[i].empty()) return false;
      found[part.substr(1, part.size() - 2)] = path[i];
    } else if (part != path[i]) {
      return false;
    }
  }
  params = std::move(found);
  return true;
}

// "/apis" is not part of the API: the prefix must end at a slash or be the whole path.
bool IsApi(const std::string& path) { return path == "/api" || path.rfind("/api/", 0) == 0; }

}  // namespace

HttpResponse ErrorResponse(int status, const std::string& message) {
  // dump() escapes quotes in the message, but throws when it is not valid UTF-8.
  return TextResponse(status, nlohmann::json{{"error", message}}.dump() + "\n",
                      "application/json; charset=utf-8");
}

// Both pointers are borrowed and must outlive the router.
Router::Router(Metrics* metrics, TokenBuckets* buckets) : metrics_(metrics), buckets_(buckets) {
  if (metrics_ != nullptr) {
    metrics_->Describe("ormen_http_requests_total", "counter",
                       "Requests answered, by route and status.");
    metrics_->Describe("ormen_http_limited_total", "counter",
                       "Submissions refused by the client's token bucket.");
  }
}

void Router::Add(std::string method, std::string pattern, Handler handler, bool metered) {
  Route route{std::move(method), std::move(pattern), {}, std::move(handler), metered};
  // Split from route.pattern, since the parameter has been moved from by now.
  route.segments = Segments(route.pattern);
  routes_.push_back(std::move(route));
}

void Router::SetFallback(Handler handler) { fallback_ = std::move(handler); }

// The route label is a pattern, "other" or "static", not the requested path, so ids do not each
// start a new counter.
void Router::Finish(const std::string& route, HttpResponse response, const Respond& respond) const {
  response.Set("X-Content-Type-Options", "nosniff");
  if (metrics_ != nullptr)
    metrics_->Add("ormen_http_requests_total", "route=\"" + Metrics::Escape(route) +
                                                   "\",status=\"" +
                                                   std::to_string(response.status) + "\"");
  respond(std::move(response));
}

void Router::HandleTarget(HttpRequest request, const std::string& target, Respond respond) const {
  if (!ParseTarget(target, request.path, request.query)) {
    Finish("other", ErrorResponse(400, "the request's target is not a path"), respond);
    return;
  }
  Handle(std::move(request), std::move(respond));
}

void Router::Handle(HttpRequest request, Respond respond) const {
  const std::vector<std::string> path = Segments(request.path);
  std::string allowed;
  for (const Route& route : routes_) {
    std::map<std::string, std::string> params;
    if (!Matches(route.segments, path, params)) continue;
    // Only noted, since a later route may take the same path with this method. With GET and POST
    // routes there, a DELETE ends with "GET, POST" in Allow.
    if (route.method != request.method) {
      if (allowed.find(route.method) == std::string::npos)
        allowed += (allowed.empty() ? "" : ", ") + route.method;
      continue;
    }
    // Comes after the method check, so a 404 or 405 costs the client no token.
    if (route.metered && buckets_ != nullptr) {
      if (const int wait = buckets_->Take(request.client); wait > 0) {
        if (metrics_ != nullptr) metrics_->Add("ormen_http_limited_total");
        HttpResponse limited = ErrorResponse(429, "too many submissions: try again later");
        limited.Set("Retry-After", std::to_string(wait));
        Finish(route.pattern, std::move(limited), respond);
        return;
      }
    }
    request.params = std::move(params);
    const std::string pattern = route.pattern;
    // The callback owns copies of the pattern and respond, so it can run after Handle returns, but
    // the router itself must still exist then.
    route.handler(request, [this, pattern, respond](HttpResponse response) {
      Finish(pattern, std::move(response), respond);
    });
    return;
  }
  if (!allowed.empty()) {
    HttpResponse response = ErrorResponse(405, "method not allowed here");
    response.Set("Allow", allowed);
    Finish("other", std::move(response), respond);
    return;
  }
  // An unknown API path gets a JSON 404 and never reaches the fallback.
  if (IsApi(request.path) || !fallback_) {
    Finish("other", ErrorResponse(404, "no such resource"), respond);
    return;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    HttpResponse response = ErrorResponse(405, "method not allowed here");
    response.Set("Allow", "GET, HEAD");
    Finish("static", std::move(response), respond);
    return;
  }
  fallback_(request, [this, respond](HttpResponse response) {
    Finish("static", std::move(response), respond);
  });
}

}  // namespace ormen::world
