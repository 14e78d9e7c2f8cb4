// What the listener and the byte-driven exchange share about reading a
// request with Beast's parser: its limits, the answers to a limit it hit,
// and the request as the handlers see it. One copy, so the fuzz target
// reads requests with the server's own code.
#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <optional>

#include "server/http_message.h"

namespace ormen::world {

using BeastMessage = boost::beast::http::request<boost::beast::http::string_body>;
using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// Sets the parser's header and body limits.
void LimitRequest(RequestParser& parser, std::size_t header_bytes, std::size_t body_bytes);

// 431 for a header over its limit, 413 for a body over its; nothing for
// any other error (the caller knows what its other errors mean).
std::optional<HttpResponse> LimitRefusal(const boost::beast::error_code& error);

// True once the header is read and declares a body longer than the limit:
// refused before any of it is read.
bool DeclaresTooLong(const RequestParser& parser, std::size_t body_bytes);

// The method, the headers (names in lower case, repeated ones joined by
// ", ") and the body, moved out of `message`. Path, query and client are
// the caller's to set.
HttpRequest RequestOf(BeastMessage& message);

}  // namespace ormen::world
