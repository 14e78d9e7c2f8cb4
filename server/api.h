// The world table's API under /api/: a submitted replay verified and kept,
// the tables read, a kept game and its entry. The handlers are written
// against the stores' contract (world_store.h) and a verdict (verdict.h);
// what verifies a body and what holds a name to the game's rules are handed
// in, so that a verification runs where it may take its time (a worker
// pool), never on the thread that reads requests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/metrics.h"
#include "server/router.h"
#include "server/verdict.h"
#include "server/world_store.h"

namespace ormen::world {

// What verifying a submitted body came to: a verdict, or none because the
// verifier could not take it now (its queue full, its worker dead or out of
// time), which the client is told to send again later.
struct VerifyOutcome {
  bool busy = false;  // nothing verified: the pool is full or its worker died (503 + Retry-After)
  int retry_after = 5;
  std::string reason;  // when busy: why, one line
  Verdict verdict;
};
// Verifies a submitted body and calls `done` once, from any thread, maybe at
// once (a full queue).
using VerifyBody = std::function<void(std::string body, std::function<void(VerifyOutcome)> done)>;

// A name through the game's name rules: what is kept and shown, or nullopt
// with one line in `error`.
using NameRule =
    std::function<std::optional<std::string>(const std::string& name, std::string& error)>;

struct ApiServices {
  WorldStore* store = nullptr;
  VerifyBody verify;
  NameRule name_rule;
};

// The routes: GET /api/ (what this server is: {"service": "ormen-server",
// "tables": [...], "largest_page": 100}), POST /api/games (metered by the
// client's token bucket), GET /api/tables/{difficulty}, GET
// /api/games/{id}, GET /api/games/{id}/entry.
void AddApiRoutes(Router& router, std::shared_ptr<const ApiServices> services);

// GET /healthz ("ok") and GET /metrics (Prometheus' text of `metrics`).
void AddOperatorRoutes(Router& router, Metrics* metrics);

// The tables' names in paths, and back.
std::optional<std::int16_t> DifficultyOfTable(const std::string& name);
std::string TableName(std::int16_t difficulty);

inline constexpr int kLargestPage = 100;

}  // namespace ormen::world
