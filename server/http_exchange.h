// One request given as its bytes, read under the listener's limits and
// answered by a Router, without the network: what the fuzz target and the
// tests of the reading drive. The listener (http_server.cpp) reads the same
// way, in pieces as they come.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "server/http_message.h"
#include "server/router.h"

namespace ormen::world {

struct ExchangeLimits {
  std::size_t header_bytes = 8 * 1024;
  std::size_t body_bytes = 1024 * 1024;
};

struct Exchange {
  bool complete = false;  // the bytes held a whole request (else `response` answers the fault)
  HttpResponse response;  // status 0: no answer (the bytes end before a request does)
  std::string method;
  std::string target;
};

// Reads one request from `bytes` and answers it. The router's handlers must
// answer before this returns (synchronous ones, as a fuzz target's are);
// status 0 when they did not or the bytes end before the header does.
Exchange AnswerBytes(std::string_view bytes, const Router& router, const ExchangeLimits& limits,
                     const std::string& client = "fuzz");

}  // namespace ormen::world
