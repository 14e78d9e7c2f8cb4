// The verifying workers: a number of ormen-verify-worker processes, each
// with a thread of the server that hands it one submission at a time from a
// bounded queue. A worker that dies is replaced and its submission answered
// kWorkerDied; one that takes longer than the time limit is killed,
// replaced and its submission answered kTimedOut.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/verdict.h"
#include "server/verify.h"
#include "server/verify_worker.h"

namespace ormen::world {

enum class WorkerAnswerKind {
  kDone,        // `verdict` is the worker's
  kTimedOut,    // it took longer than the job's time limit: 422, too long to verify
  kWorkerDied,  // the worker died with it: 503, to be sent again
};

struct WorkerAnswer {
  WorkerAnswerKind kind = WorkerAnswerKind::kDone;
  Verdict verdict;
  std::chrono::microseconds queued{0};   // from Submit to a worker taking it
  std::chrono::microseconds working{0};  // from a worker taking it to its answer
};

struct WorkerPoolOptions {
  std::string worker_program;  // the ormen-verify-worker to start
  int workers = 1;
  std::size_t queue_capacity = 64;  // waiting submissions, besides those being verified
  std::chrono::milliseconds job_time_limit{10000};
  WorkerLimits limits;
  VerifyLimits verify;
};

struct WorkerPoolStats {
  std::size_t queued = 0;  // waiting for a worker
  std::size_t busy = 0;    // being verified
  std::uint64_t done = 0;
  std::uint64_t timed_out = 0;
  std::uint64_t died = 0;
  std::uint64_t started = 0;   // workers started, the first ones included
  double working_seconds = 0;  // the sum of the jobs' working times
};

// The worker program beside the running program (in the build tree), else
// the installed one, from the program's bin/ in ../libexec/ormen-server.
std::string DefaultWorkerProgram();

class WorkerPool {
 public:
  // Starts the workers; null with a one-line `error` when the first cannot
  // be started or `options` make no sense.
  static std::unique_ptr<WorkerPool> Start(WorkerPoolOptions options, std::string& error);
  // Answers what is queued and being verified, then ends the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `body` to verify; `done` is called once with the answer, on a
  // pool thread. False (and `done` never called) when the queue is full.
  bool Submit(std::string body, std::function<void(WorkerAnswer)> done);

  WorkerPoolStats Stats() const;
  // The workers' process ids now (0 for one being replaced).
  std::vector<pid_t> WorkerIds() const;

 private:
  struct Job {
    std::string body;
    std::function<void(WorkerAnswer)> done;
    std::chrono::steady_clock::time_point submitted;
  };
  struct Worker {
    pid_t pid = 0;
    int socket = -1;
  };

  explicit WorkerPool(WorkerPoolOptions options);
  bool StartWorker(std::size_t slot, std::string& error);
  void EndWorker(std::size_t slot, bool kill_it);
  void Serve(std::size_t slot);
  WorkerAnswer Verify(std::size_t slot, const Job& job);

  const WorkerPoolOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<Worker> workers_;
  bool stopping_ = false;
  WorkerPoolStats stats_;
  std::vector<std::thread> threads_;
};

}  // namespace ormen::world
