/*
 * Puts the server's service together from its settings and counts the work it does. BuildService
 * opens the store, wraps it in a timing layer, reads the page's files when a folder is set, starts
 * the worker pool and joins these through the API's `verify` function. A submission goes from
 * `verify` into the pool; the worker's answer is counted, turned into a VerifyOutcome and passed
 * to the caller's `done`. A submission the pool does not take is answered at once as busy. A step
 * that fails ends the build with null, and the parts already built are released by their owners.
 */
#include "programs/server_service.h"

#include <chrono>
#include <thread>
#include <utility>

namespace ormen::world {
namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so the sums built from this cannot shrink when the
// system's time is set. A span of 250 ms gives 0.25.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A store whose writes and table reads are timed for /metrics: their time
// summed and counted by what was done.
class TimedStore : public WorldStore {
 public:
  TimedStore(std::unique_ptr<WorldStore> store, Metrics& metrics)
      : store_(std::move(store)), metrics_(metrics) {
    metrics_.Describe("ormen_store_seconds_total", "counter",
                      "Time spent in the store, by operation (add, table).");
    metrics_.Describe("ormen_store_operations_total", "counter",
                      "Operations of the store, by operation (add, table).");
  }

  AddResult Add(const NewEntry& entry) override {
    const Clock::time_point start = Clock::now();
    // The result is held until the time is counted, so an entry counts whatever its result says;
    // only an exception would skip the count.
    AddResult result = store_->Add(entry);
    Count("add", start);
    return result;
  }
  std::vector<Entry> Table(std::int16_t difficulty, int limit, int offset,
                           StoreStatus& status) override {
    const Clock::time_point start = Clock::now();
    std::vector<Entry> entries = store_->Table(difficulty, limit, offset, status);
    Count("table", start);
    return entries;
  }
  // From here on calls go straight through uncounted, SetHidden among them: the figures cover Add
  // and Table alone.
  std::optional<std::int64_t> TableVersion(std::int16_t difficulty) override {
    return store_->TableVersion(difficulty);
  }
  std::optional<Entry> Find(std::int64_t id) override { return store_->Find(id); }
  std::optional<std::string> ReplayOf(std::int64_t id) override { return store_->ReplayOf(id); }
  std::int64_t RankOf(const Entry& entry) override { return store_->RankOf(entry); }
  bool SetHidden(std::int64_t id, bool hidden) override { return store_->SetHidden(id, hidden); }
  bool ForEach(const std::function<void(const Entry&, const std::string& replay)>& visit) override {
    return store_->ForEach(visit);
  }

 private:
  // Both counters get the same label, so that an operation's seconds can be divided by its count
  // for a mean time. `operation` goes into the label unescaped and must hold no quote or
  // backslash.
  void Count(const char* operation, Clock::time_point start) {
    const std::string labels = std::string("operation=\"") + operation + "\"";
    metrics_.Add("ormen_store_seconds_total", labels, SecondsSince(start));
    metrics_.Add("ormen_store_operations_total", labels);
  }

  std::unique_ptr<WorldStore> store_;
  // Held by reference: the metrics must outlive this store.
  Metrics& metrics_;
};

// The verdict is looked at only when the worker was done, so a game that ran out of time is
// labelled "timed_out" although its verdict is a refusal. "queue_full" never comes from here,
// since such a submission has no answer.
const char* OutcomeLabel(const WorkerAnswer& answer) {
  switch (answer.kind) {
    case WorkerAnswerKind::kTimedOut:
      return "timed_out";
    case WorkerAnswerKind::kWorkerDied:
      return "worker_died";
    case WorkerAnswerKind::kDone:
      break;
  }
  switch (answer.verdict.kind) {
    case VerdictKind::kVerified:
      return "verified";
    case VerdictKind::kNotVerified:
      return "not_verified";
    case VerdictKind::kRefused:
      break;
  }
  return "refused";
}

void DescribePool(Metrics& metrics, const std::shared_ptr<WorkerPool>& pool) {
  metrics.Describe("ormen_verifications_total", "counter",
                   "Submissions verified, by outcome (verified, not_verified, refused, "
                   "timed_out, worker_died, queue_full).");
  metrics.Describe("ormen_verification_seconds_total", "counter",
                   "Time the workers spent verifying submissions.");
  metrics.Describe("ormen_verify_queue_depth", "gauge", "Submissions waiting for a worker.");
  metrics.Describe("ormen_verify_busy_workers", "gauge", "Workers verifying a submission now.");
  metrics.Describe("ormen_verify_workers_started_total", "counter",
                   "Verifying workers started, the first ones included.");
  metrics.Describe("ormen_verify_workers_died_total", "counter",
                   "Verifying workers that died with a submission.");
  metrics.Describe("ormen_verify_workers_timed_out_total", "counter",
                   "Verifying workers ended for taking longer than the time limit.");
  // The collector holds the pool weakly: a shared pointer kept in the metrics, which outlive the
  // service, would keep the workers running after the service let go of them. Once the pool is
  // gone the collector sets nothing.
  metrics.AddCollector([weak = std::weak_ptr<WorkerPool>(pool)](Metrics& figures) {
    const std::shared_ptr<WorkerPool> pool = weak.lock();
    if (!pool) return;
    const WorkerPoolStats stats = pool->Stats();
    // The pool keeps the running totals itself, so they are set and not added: 4 workers started,
    // then 5, must show 5 and not 9.
    figures.Set("ormen_verify_queue_depth", "", static_cast<double>(stats.queued));
    figures.Set("ormen_verify_busy_workers", "", static_cast<double>(stats.busy));
    figures.Set("ormen_verify_workers_started_total", "", static_cast<double>(stats.started));
    figures.Set("ormen_verify_workers_died_total", "", static_cast<double>(stats.died));
    figures.Set("ormen_verify_workers_timed_out_total", "", static_cast<double>(stats.timed_out));
  });
}

}  // namespace

VerifyOutcome OutcomeOfAnswer(const WorkerAnswer& answer) {
  VerifyOutcome outcome;
  if (answer.kind == WorkerAnswerKind::kWorkerDied) {
    outcome.busy = true;
    outcome.retry_after = kWorkerDiedRetrySeconds;
    // Only the first reason is told. Without one the client reads "the verifying worker died: send
    // it again later".
    outcome.reason = (answer.verdict.reasons.empty() ? std::string("the verifying worker died")
                                                     : answer.verdict.reasons.front()) +
                     ": send it again later";
    return outcome;
  }
  // Done, or out of time: the pool's verdict for a game that took too long
  // is a refusal with its reason.
  outcome.verdict = answer.verdict;
  return outcome;
}

// Gives the store without the timing layer, so that a caller needs no Metrics; BuildService adds
// the layer itself.
std::unique_ptr<WorldStore> OpenStore(const std::string& db, std::string& error) {
  return OpenWorldStore(db, error);
}

std::unique_ptr<Service> BuildService(const ServiceSettings& settings, Metrics& metrics,
                                      std::string& error) {
  auto service = std::make_unique<Service>();
  std::unique_ptr<WorldStore> store = OpenStore(settings.db, error);
  if (!store) return nullptr;
  service->store = std::make_unique<TimedStore>(std::move(store), metrics);
  // With no folder set, `files` stays null, and its users must check for that.
  if (!settings.web.empty()) {
    service->files = std::make_unique<StaticFiles>(settings.web);
    if (!service->files->ok()) {
      error = service->files->error();
      return nullptr;
    }
  }
  WorkerPoolOptions options;
  options.worker_program =
      settings.worker_program.empty() ? DefaultWorkerProgram() : settings.worker_program;
  // Zero or a negative number means one worker for each core. hardware_concurrency may return 0
  // when it cannot tell, which the max raises to 1.
  options.workers = settings.verify_threads > 0
                        ? settings.verify_threads
                        : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  options.queue_capacity = settings.verify_queue;
  options.job_time_limit = settings.verify_time;
  options.limits.address_space_bytes = settings.verify_memory;
  options.verify.longest_game_frames = settings.longest_frames;
  std::unique_ptr<WorkerPool> pool = WorkerPool::Start(std::move(options), error);
  if (!pool) return nullptr;
  // The pool becomes shared here because DescribePool needs a weak pointer to it.
  service->pool = std::move(pool);
  DescribePool(metrics, service->pool);

  service->api = std::make_shared<ApiServices>();
  service->api->store = service->store.get();
  WorkerPool* workers = service->pool.get();
  Metrics* figures = &metrics;
  // The function holds plain pointers to the pool and the metrics, so it must not be called after
  // the service is destroyed.
  service->api->verify = [workers, figures](std::string body,
                                            std::function<void(VerifyOutcome)> done) {
    // Submit keeps `done` only when it takes the job; a full queue leaves it
    // here to answer.
    auto answer = std::make_shared<std::function<void(VerifyOutcome)>>(std::move(done));
    // The callback may run after this function has returned, so it captures by value. `answer` is
    // shared between it and the busy path below, of which one calls it.
    const bool taken = workers->Submit(std::move(body), [answer, figures](WorkerAnswer reply) {
      figures->Add("ormen_verifications_total",
                   std::string("outcome=\"") + OutcomeLabel(reply) + "\"");
      // Time spent on games that timed out or lost their worker is added too, not just that of
      // finished ones.
      figures->Add("ormen_verification_seconds_total", "",
                   std::chrono::duration<double>(reply.working).count());
      (*answer)(OutcomeOfAnswer(reply));
    });
    if (taken) return;
    // No worker saw this submission, so it is counted by outcome but adds no seconds.
    figures->Add("ormen_verifications_total", "outcome=\"queue_full\"");
    VerifyOutcome busy;
    busy.busy = true;
    busy.retry_after = kFullQueueRetrySeconds;
    busy.reason = "too many games are being verified: send it again later";
    (*answer)(std::move(busy));
  };
  service->api->name_rule = NameForTable;
  return service;
}

}  // namespace ormen::world
