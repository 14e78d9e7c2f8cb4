/*
 * Keeps a fixed number of worker processes and gives each a thread of its own. Submit puts a job
 * in a bounded queue; a thread takes it in Serve, sends it over the worker's socket in Verify,
 * waits for the reply until the deadline, and hands the answer to the job's callback. A worker
 * that dies, overruns or announces that it leaves is replaced in the same slot. The mutex guards
 * the queue, the slots and the counts, and is not held while a process is started, waited for or
 * spoken to.
 */
#include "server/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "server/worker_protocol.h"

extern char** environ;

namespace ormen::world {

namespace {

#ifndef ORMEN_VERIFY_WORKER_FROM_PROGRAM
#error \
    "ORMEN_VERIFY_WORKER_FROM_PROGRAM (the installed worker from the program) is set by server/verify.cmake"
#endif

using Clock = std::chrono::steady_clock;

std::chrono::microseconds Since(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration_cast<std::chrono::microseconds>(end - start);
}

WorkerAnswer Failed(WorkerAnswerKind kind, std::string reason) {
  WorkerAnswer answer;
  answer.kind = kind;
  answer.verdict.kind = VerdictKind::kRefused;
  answer.verdict.reasons.push_back(std::move(reason));
  return answer;
}

}  // namespace

std::string DefaultWorkerProgram() {
  std::error_code failed;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return "ormen-verify-worker";
  // In the build tree the worker is beside the program; installed, in the
  // program's libexec folder.
  const std::filesystem::path beside = self.parent_path() / "ormen-verify-worker";
  if (access(beside.c_str(), X_OK) == 0) return beside.string();
  // lexically_normal removes any ".." by text alone, without asking the file system.
  return (self.parent_path() / ORMEN_VERIFY_WORKER_FROM_PROGRAM).lexically_normal().string();
}

WorkerPool::WorkerPool(WorkerPoolOptions options) : options_(std::move(options)) {}

// Starts the processes before any thread. When one fails, the pool is destroyed on return and its
// destructor ends those already started.
std::unique_ptr<WorkerPool> WorkerPool::Start(WorkerPoolOptions options, std::string& error) {
  if (options.workers < 1 || options.job_time_limit.count() < 1) {
    error = "the pool needs a worker and a time limit";
    return nullptr;
  }
  if (access(options.worker_program.c_str(), X_OK) != 0) {
    error =
        "cannot run the verifying worker " + options.worker_program + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<WorkerPool> pool(new WorkerPool(std::move(options)));
  pool->workers_.resize(static_cast<std::size_t>(pool->options_.workers));
  for (std::size_t slot = 0; slot < pool->workers_.size(); ++slot) {
    if (!pool->StartWorker(slot, error)) return nullptr;
  }
  // The threads hold a plain pointer to the pool, which works because the destructor joins them
  // before the members go.
  for (std::size_t slot = 0; slot < pool->workers_.size(); ++slot)
    pool->threads_.emplace_back([pool = pool.get(), slot] { pool->Serve(slot); });
  return pool;
}

// Jobs already queued are still verified and their callbacks called: Serve leaves only when the
// queue is empty. The workers are ended after the join, since the threads use them until then.
WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  for (std::size_t slot = 0; slot < workers_.size(); ++slot) EndWorker(slot, true);
}

bool WorkerPool::StartWorker(std::size_t slot, std::string& error) {
  // ends[0] stays with the server, ends[1] goes to the worker.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    error = std::string("cannot make a worker's socket: ") + std::strerror(errno);
    return false;
  }
  // The worker's end becomes its descriptor 3; dup2 onto itself would keep
  // close-on-exec, so an end that is 3 already moves first.
  if (ends[1] == kWorkerSocket) {
    const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, kWorkerSocket + 1);
    close(ends[1]);
    ends[1] = moved;
  }
  // A worker that stops answering holds a write back no longer than a job.
  const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(options_.job_time_limit);
  // A limit of 2500 ms becomes 2 seconds and 500000 microseconds.
  const timeval send_limit{static_cast<time_t>(limit.count() / 1000000),
                           static_cast<suseconds_t>(limit.count() % 1000000)};
  setsockopt(ends[0], SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 lacks close-on-exec, so it survives the exec while both original ends
  // close.
  posix_spawn_file_actions_adddup2(&actions, ends[1], kWorkerSocket);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The server's blocked and handled signals are not the worker's.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const std::string socket_text = std::to_string(kWorkerSocket);
  const std::string memory_text = std::to_string(options_.limits.address_space_bytes);
  const std::string cpu_text = std::to_string(options_.limits.cpu_seconds);
  char* arguments[] = {
      const_cast<char*>(options_.worker_program.c_str()), const_cast<char*>(socket_text.c_str()),
      const_cast<char*>(memory_text.c_str()), const_cast<char*>(cpu_text.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, which is why the message below
  // uses `spawned`.
  const int spawned =
      posix_spawn(&pid, options_.worker_program.c_str(), &actions, &attributes, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The server must not keep the worker's end: while it was open, a dead worker would not show as
  // a hang-up on ends[0].
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    error = "cannot start the verifying worker " + options_.worker_program + ": " +
            std::strerror(spawned);
    return false;
  }
  const std::lock_guard lock(mutex_);
  workers_[slot] = {pid, ends[0]};
  ++stats_.started;
  return true;
}

// Takes the worker out of its slot under the lock, then closes and waits without it, so that the
// wait holds up no other thread. A pid of 0 means there is no worker to end. With `kill_it` false
// the worker must be leaving by itself, or the wait goes on until it does.
void WorkerPool::EndWorker(std::size_t slot, bool kill_it) {
  Worker worker;
  {
    const std::lock_guard lock(mutex_);
    worker = std::exchange(workers_[slot], Worker{});
  }
  if (worker.pid == 0) return;
  if (kill_it) kill(worker.pid, SIGKILL);
  close(worker.socket);
  int status = 0;
  // Reaps the process, so that no zombie is left; a signal that interrupts the wait only starts it
  // again.
  while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void WorkerPool::Serve(std::size_t slot) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // An empty queue here means the pool is stopping, for the wait ends otherwise only with a
      // job.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      ++stats_.busy;
    }
    const WorkerAnswer answer = Verify(slot, job);
    {
      const std::lock_guard lock(mutex_);
      --stats_.busy;
      switch (answer.kind) {
        case WorkerAnswerKind::kDone:
          ++stats_.done;
          break;
        case WorkerAnswerKind::kTimedOut:
          ++stats_.timed_out;
          break;
        case WorkerAnswerKind::kWorkerDied:
          ++stats_.died;
          break;
      }
      stats_.working_seconds += static_cast<double>(answer.working.count()) / 1e6;
    }
    // Called on this thread without the lock, so the callback may use Submit or Stats. The slot
    // takes no new job until it returns.
    job.done(answer);
  }
}

// Runs one job on the slot's worker and gives an answer in every case it handles: a verdict, a
// time-out or a dead worker. A job is sent to one worker once; if that one fails the job is not
// tried again.
WorkerAnswer WorkerPool::Verify(std::size_t slot, const Job& job) {
  const Clock::time_point taken = Clock::now();
  std::string error;
  int socket = -1;
  {
    const std::lock_guard lock(mutex_);
    socket = workers_[slot].socket;
  }
  // An idle worker says nothing: a hang-up or bytes from it mean it died
  // (or broke) between jobs, and the job goes to a new one.
  pollfd idle{socket, POLLIN, 0};
  // A timeout of 0 makes poll only look, without waiting.
  if (socket >= 0 && poll(&idle, 1, 0) != 0) {
    EndWorker(slot, true);
    socket = -1;
  }
  if (socket < 0) {
    if (!StartWorker(slot, error)) return Failed(WorkerAnswerKind::kWorkerDied, error);
    const std::lock_guard lock(mutex_);
    socket = workers_[slot].socket;
  }
  // Whatever befalls the worker, a new one takes its place for the next job.
  const auto replaced = [&](WorkerAnswer answer) {
    EndWorker(slot, true);
    std::string ignored;
    // The error is dropped because the job already has its answer.
    StartWorker(slot, ignored);
    answer.queued = Since(job.submitted, taken);
    // Taken after the restart, so the working time includes it.
    answer.working = Since(taken, Clock::now());
    return answer;
  };
  const auto died = [&] {
    return replaced(Failed(WorkerAnswerKind::kWorkerDied, "the verifying worker died"));
  };
  if (!WriteFrame(socket, EncodeRequest({options_.verify, job.body}))) return died();

  // Counts from when the job was taken, so starting a new worker and sending the request use up
  // part of the limit.
  const Clock::time_point deadline = taken + options_.job_time_limit;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd wait_for{socket, POLLIN, 0};
    // With no time left poll is not called, and 0 leads to the time-out. It also keeps a negative
    // number from poll, which would wait without end.
    const int ready = left > 0 ? poll(&wait_for, 1, static_cast<int>(left)) : 0;
    // The time left is worked out anew on each turn, so signals do not lengthen the wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return died();
    if (ready == 0)
      return replaced(
          Failed(WorkerAnswerKind::kTimedOut, "the replay takes longer than " +
                                                  std::to_string(options_.job_time_limit.count()) +
                                                  " ms to verify"));
    break;
  }
  std::string payload;
  WorkerReply reply;
  // A hang-up also wakes poll; the read then fails, and the job ends as a dead worker.
  if (!ReadFrame(socket, payload) || !DecodeReply(payload, reply)) return died();
  if (reply.leaving) {
    // The worker exits by itself after a leaving reply, so it is waited for, not killed. The
    // verdict it gave still counts.
    EndWorker(slot, false);
    StartWorker(slot, error);
  }
  WorkerAnswer answer;
  answer.verdict = std::move(reply.verdict);
  answer.queued = Since(job.submitted, taken);
  answer.working = Since(taken, Clock::now());
  return answer;
}

bool WorkerPool::Submit(std::string body, std::function<void(WorkerAnswer)> done) {
  {
    const std::lock_guard lock(mutex_);
    // On false the callback is not called, and the caller must answer the client itself.
    if (stopping_ || queue_.size() >= options_.queue_capacity) return false;
    queue_.push_back({std::move(body), std::move(done), Clock::now()});
  }
  wake_.notify_one();
  return true;
}

WorkerPoolStats WorkerPool::Stats() const {
  const std::lock_guard lock(mutex_);
  WorkerPoolStats stats = stats_;
  // The queue's length is not kept in stats_ but read here, under the same lock as the rest.
  stats.queued = queue_.size();
  return stats;
}

std::vector<pid_t> WorkerPool::WorkerIds() const {
  const std::lock_guard lock(mutex_);
  std::vector<pid_t> ids;
  for (const Worker& worker : workers_) ids.push_back(worker.pid);
  return ids;
}

}  // namespace ormen::world
