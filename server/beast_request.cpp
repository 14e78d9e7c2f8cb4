/*
 * Sets a Beast parser's limits, turns its limit errors into answers and makes an HttpRequest of a
 * finished message. LimitRequest belongs before the first bytes are parsed, and RequestOf comes
 * last because it moves the body out of the message.
 */
#include "server/beast_request.h"

#include <boost/beast/http/error.hpp>
#include <cctype>
#include <string>

#include "server/router.h"

namespace ormen::world {

namespace http = boost::beast::http;

void LimitRequest(RequestParser& parser, std::size_t header_bytes, std::size_t body_bytes) {
  parser.header_limit(static_cast<std::uint32_t>(header_bytes));
  parser.body_limit(body_bytes);
}

std::optional<HttpResponse> LimitRefusal(const boost::beast::error_code& error) {
  if (error == http::error::header_limit)
    return ErrorResponse(431, "the request's header is too large");
  // The parser refuses a declared length over its body limit as soon as it
  // reads the header: nothing of the body is read.
  if (error == http::error::body_limit)
    return ErrorResponse(413, "the request's body is too large");
  return std::nullopt;
}

bool DeclaresTooLong(const RequestParser& parser, std::size_t body_bytes) {
  if (!parser.is_header_done()) return false;
  // A chunked body declares no length, so the result is false and the parser's own body limit has
  // to stop it.
  const auto length = parser.content_length();
  return length && *length > body_bytes;
}

HttpRequest RequestOf(BeastMessage& message) {
  HttpRequest request;
  request.method = std::string(message.method_string());
  for (const auto& field : message) {
    std::string name(field.name_string());
    // HttpRequest::Header looks names up exactly as given, in lower case, so a name stored
    // otherwise would not be found.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto [place, added] = request.headers.emplace(name, std::string(field.value()));
    if (!added) place->second += ", " + std::string(field.value());
  }
  request.body = std::move(message.body());
  return request;
}

}  // namespace ormen::world
