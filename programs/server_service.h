// What ormen-server serves with, built from its settings: the store, the
// verification of submissions, the game's name rules, the page's files. This
// is the one place the server's parts are put together; a part built
// elsewhere (the worker pool, the stores) is wired in here alone.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/api.h"
#include "server/metrics.h"
#include "server/static_files.h"
#include "server/verdict.h"
#include "server/world_store.h"

namespace ormen::world {

// The longest game the table takes: two hours at 60 frames a second.
inline constexpr long kLongestGameFrames = 2L * 60 * 60 * 60;

// A submission verified in this process with the game's own check
// (programs/replay_check.h: the replay read, then played in Check mode on a
// headless display), on `threads` threads behind a queue of at most `queue`
// bodies. Stands in until verification runs in a pool of sandboxed worker
// processes.
class InProcessVerifier {
 public:
  InProcessVerifier(int threads, std::size_t queue, long longest_frames, Metrics* metrics);
  ~InProcessVerifier();
  void Verify(std::string body, std::function<void(VerifyOutcome)> done);

 private:
  struct Job {
    std::string body;
    std::function<void(VerifyOutcome)> done;
  };
  void Work();

  const std::size_t queue_limit_;
  const long longest_frames_;
  Metrics* const metrics_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

// The verdict of one body, in the calling thread.
Verdict VerifyBodyHere(const std::string& body, long longest_frames);

// A name through the game's own name entry (records/name_entry_step.h):
// each character typed as a key; refused when one is not taken, when it is
// empty or longer than 16. What the game would show, back in UTF-8.
std::optional<std::string> NameByEntryRules(const std::string& name, std::string& error);

struct ServiceSettings {
  std::string db;          // a SQLite file's path or a postgresql:// URL
  std::string web;         // the page's folder, "" for none
  int verify_threads = 0;  // 0: the cores
  std::size_t verify_queue = 256;
  long longest_frames = kLongestGameFrames;
};

struct Service {
  std::unique_ptr<WorldStore> store;
  std::unique_ptr<InProcessVerifier> verifier;
  std::shared_ptr<ApiServices> api;
  std::unique_ptr<StaticFiles> files;
};

// Builds the service; null with a one-line `error` when it cannot (the
// database cannot be opened, the page's folder not read).
std::unique_ptr<Service> BuildService(const ServiceSettings& settings, Metrics& metrics,
                                      std::string& error);

// The store alone, for the operators' commands.
std::unique_ptr<WorldStore> OpenStore(const std::string& db, std::string& error);

}  // namespace ormen::world
