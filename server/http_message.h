// A request as the server's handlers see it and the answer they give: plain
// structs, so the routes are written and tested without the network.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ormen::world {

struct HttpRequest {
  std::string method;                          // "GET", "POST", ...
  std::string path;                            // percent-decoded, from "/"
  std::map<std::string, std::string> query;    // percent-decoded; the first of a repeated name
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string client;                         // a hash of the client's address, never the address
  std::map<std::string, std::string> params;  // the route's {fields}, set by the router

  // The header `name` (lower case), "" when absent.
  std::string Header(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  HttpResponse& Set(std::string name, std::string value);
  // The header `name` (compared without case), "" when absent.
  std::string Header(std::string_view name) const;
};

// Hands a response back; may be called from any thread, once.
using Respond = std::function<void(HttpResponse)>;
using Handler = std::function<void(const HttpRequest&, Respond)>;

// A text answer with its Content-Type and the headers every answer has.
HttpResponse TextResponse(int status, std::string body,
                          std::string type = "text/plain; charset=utf-8");

// Splits a request target ("/a%20b?x=1&y") into its decoded path and query.
// False for a target that is not an origin form path, a bad %-escape or a
// NUL byte in it.
bool ParseTarget(std::string_view target, std::string& path,
                 std::map<std::string, std::string>& query);

// The reason phrase of a status ("Not Found").
std::string_view StatusReason(int status);

}  // namespace ormen::world
