/*
 * Feeds a buffer to a Beast parser until the request is whole, a fault shows or the bytes run out,
 * then passes the finished message to the router. Status 0 is set first and stays until a refusal
 * or a handler replaces it.
 */
#include "server/http_exchange.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/beast_request.h"

namespace ormen::world {

namespace beast = boost::beast;
namespace http = beast::http;

Exchange AnswerBytes(std::string_view bytes, const Router& router, const ExchangeLimits& limits,
                     const std::string& client) {
  Exchange exchange;
  exchange.response.status = 0;
  RequestParser parser;
  LimitRequest(parser, limits.header_bytes, limits.body_bytes);
  // Lets one put go on from the header into the body instead of stopping between them.
  parser.eager(true);
  beast::error_code error;
  std::size_t used = 0;
  while (used < bytes.size() && !parser.is_done()) {
    const std::size_t taken =
        parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), error);
    // Running out of bytes is no fault: the error is cleared so that the checks below do not
    // answer 400.
    if (error == http::error::need_more) {
      error = {};
      break;
    }
    if (error) break;
    used += taken;
    if (!parser.is_done() && DeclaresTooLong(parser, limits.body_bytes)) {
      exchange.response = ErrorResponse(413, "the request's body is too large");
      return exchange;
    }
    // Without progress or an error the loop would never end.
    if (taken == 0) break;
  }
  if (auto refusal = LimitRefusal(error)) {
    exchange.response = std::move(*refusal);
    return exchange;
  }
  if (error) {
    exchange.response = ErrorResponse(400, "not an HTTP request");
    return exchange;
  }
  if (!parser.is_done()) return exchange;
  exchange.complete = true;
  BeastMessage message = parser.release();
  exchange.target = std::string(message.target());
  HttpRequest request = RequestOf(message);
  exchange.method = request.method;
  request.client = client;
  // Writes to a local by reference, hence the rule that handlers answer before the return.
  router.HandleTarget(std::move(request), exchange.target, [&exchange](HttpResponse response) {
    exchange.response = std::move(response);
  });
  return exchange;
}

}  // namespace ormen::world
