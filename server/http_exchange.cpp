#include "server/http_exchange.h"

#include <algorithm>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace ormen::world {

namespace beast = boost::beast;
namespace http = beast::http;

Exchange AnswerBytes(std::string_view bytes, const Router& router, const ExchangeLimits& limits,
                     const std::string& client) {
  Exchange exchange;
  exchange.response.status = 0;
  http::request_parser<http::string_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
  parser.body_limit(limits.body_bytes);
  parser.eager(true);
  beast::error_code error;
  std::size_t used = 0;
  while (used < bytes.size() && !parser.is_done()) {
    const std::size_t taken =
        parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), error);
    if (error == http::error::need_more) {
      error = {};
      break;
    }
    if (error) break;
    used += taken;
    if (parser.is_header_done() && !parser.is_done()) {
      const auto length = parser.content_length();
      if (length && *length > limits.body_bytes) {
        exchange.response = ErrorResponse(413, "the request's body is too large");
        return exchange;
      }
    }
    if (taken == 0) break;
  }
  if (error == http::error::header_limit) {
    exchange.response = ErrorResponse(431, "the request's header is too large");
    return exchange;
  }
  if (error == http::error::body_limit) {
    exchange.response = ErrorResponse(413, "the request's body is too large");
    return exchange;
  }
  if (error) {
    exchange.response = ErrorResponse(400, "not an HTTP request");
    return exchange;
  }
  if (!parser.is_done()) return exchange;
  exchange.complete = true;
  http::request<http::string_body> message = parser.release();
  HttpRequest request;
  request.method = std::string(message.method_string());
  exchange.method = request.method;
  exchange.target = std::string(message.target());
  for (const auto& field : message) {
    std::string name(field.name_string());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto [place, added] = request.headers.emplace(name, std::string(field.value()));
    if (!added) place->second += ", " + std::string(field.value());
  }
  request.body = std::move(message.body());
  request.client = client;
  router.HandleTarget(std::move(request), exchange.target, [&exchange](HttpResponse response) {
    exchange.response = std::move(response);
  });
  return exchange;
}

}  // namespace ormen::world
