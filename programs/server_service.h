// What ormen-server serves with, built from its settings: the store, the
// verification of submissions in the pool of sandboxed workers, the game's
// name rules, the page's files. This is the one place the server's parts
// are put together.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "server/api.h"
#include "server/metrics.h"
#include "server/static_files.h"
#include "server/verdict.h"
#include "server/verify.h"
#include "server/worker_pool.h"
#include "server/world_store.h"

namespace ormen::world {

// How long a client told the queue is full waits before it sends the game
// again: the queue drains at the pool's pace, many games a second on each
// core, so a couple of seconds finds room without a client hammering.
inline constexpr int kFullQueueRetrySeconds = 2;
// A worker that died is replaced at once: its game may come back soon.
inline constexpr int kWorkerDiedRetrySeconds = 1;

// What a worker's answer is for the API: the verdict when it was done; a
// refusal with the pool's reason when it took too long (422, it would take
// as long again); busy when the worker died (503, send it again).
VerifyOutcome OutcomeOfAnswer(const WorkerAnswer& answer);

struct ServiceSettings {
  std::string db;          // a SQLite file's path or a postgresql:// URL
  std::string web;         // the page's folder, "" for none
  int verify_threads = 0;  // workers; 0: the cores
  std::size_t verify_queue = 256;
  std::chrono::milliseconds verify_time = WorkerPoolOptions{}.job_time_limit;
  std::uint64_t verify_memory = WorkerLimits{}.address_space_bytes;
  long longest_frames = kDefaultLongestGameFrames;
  std::string worker_program;  // "" for DefaultWorkerProgram()
};

struct Service {
  std::unique_ptr<WorldStore> store;  // timed for /metrics
  std::shared_ptr<WorkerPool> pool;
  std::shared_ptr<ApiServices> api;
  std::unique_ptr<StaticFiles> files;
  // The pool goes first: what it still holds is answered through the store.
  ~Service() { pool.reset(); }
};

// Builds the service, its figures shown through `metrics` (which outlives
// it); null with a one-line `error` when it cannot (the database cannot be
// opened, the page's folder not read, the workers not started).
std::unique_ptr<Service> BuildService(const ServiceSettings& settings, Metrics& metrics,
                                      std::string& error);

// The store alone, for the operators' commands.
std::unique_ptr<WorldStore> OpenStore(const std::string& db, std::string& error);

}  // namespace ormen::world
