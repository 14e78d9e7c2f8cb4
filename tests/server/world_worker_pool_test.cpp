// The verifying workers as real processes: replays verified and refused
// through the pool, a worker killed in the middle of a job, a job over its
// time limit, a full queue, and the sandbox killing a worker that reaches
// for a file, a socket or a program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/worker_pool.h"
#include "server/worker_protocol.h"
#include "tests/server/replay_fixture.h"

#if !defined(ORMEN_TEST_DATA_DIR) || !defined(ORMEN_VERIFY_WORKER) || !defined(ORMEN_SANDBOX_PROBE)
#error "the fixtures' folder, the worker and the probe are set by server/verify.cmake"
#endif

namespace ormen::world {
namespace {

std::string Fixture(const std::string& name) { return testing::ReplayFixture(name); }

WorkerPoolOptions Options(int workers) {
  WorkerPoolOptions options;
  options.worker_program = ORMEN_VERIFY_WORKER;
  options.workers = workers;
  return options;
}

std::unique_ptr<WorkerPool> StartPool(WorkerPoolOptions options) {
  std::string error;
  std::unique_ptr<WorkerPool> pool = WorkerPool::Start(std::move(options), error);
  EXPECT_NE(pool, nullptr) << error;
  return pool;
}

// Submits `body` and gives the future answer.
std::future<WorkerAnswer> Send(WorkerPool& pool, std::string body, bool* taken = nullptr) {
  auto promise = std::make_shared<std::promise<WorkerAnswer>>();
  std::future<WorkerAnswer> answer = promise->get_future();
  const bool queued =
      pool.Submit(std::move(body), [promise](WorkerAnswer given) { promise->set_value(given); });
  if (taken != nullptr) *taken = queued;
  if (!queued) promise->set_value(WorkerAnswer{});
  return answer;
}

// Waits (on the pool's own count, never for a guessed time) until `busy`
// jobs are with the workers and `queued` wait.
void WaitForJobs(const WorkerPool& pool, std::size_t busy, std::size_t queued) {
  while (pool.Stats().busy != busy || pool.Stats().queued != queued)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(WorldWorkerPool, VerifiesAndRefusesAsInProcess) {
  auto pool = StartPool(Options(3));
  ASSERT_NE(pool, nullptr);
  const std::vector<std::string> bodies = {
      Fixture("latt-stages-1-to-4-wall.txt"), Fixture("extrem-stages-1-to-8-frame.txt"),
      Fixture("mellan-cut.txt"), "not a replay\n", [] {
        std::string changed = Fixture("svar-stages-1-to-3-alt-f4.txt");
        changed.replace(changed.find("score "), 6, "score 9");
        return changed;
      }()};
  std::vector<std::future<WorkerAnswer>> answers;
  for (int round = 0; round < 3; ++round)
    for (const std::string& body : bodies) answers.push_back(Send(*pool, body));
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    const WorkerAnswer answer = answers[i].get();
    const Verdict expected = VerifySubmission(bodies[i % bodies.size()], {});
    EXPECT_EQ(answer.kind, WorkerAnswerKind::kDone);
    EXPECT_EQ(answer.verdict.kind, expected.kind);
    EXPECT_EQ(answer.verdict.reasons, expected.reasons);
    EXPECT_EQ(answer.verdict.score, expected.score);
    EXPECT_EQ(answer.verdict.frames, expected.frames);
    EXPECT_EQ(answer.verdict.game_hash, expected.game_hash);
  }
  EXPECT_EQ(VerifySubmission(bodies[0], {}).kind, VerdictKind::kVerified);
  EXPECT_EQ(VerifySubmission(bodies[2], {}).kind, VerdictKind::kRefused);
  EXPECT_EQ(VerifySubmission(bodies[4], {}).kind, VerdictKind::kNotVerified);
  const WorkerPoolStats stats = pool->Stats();
  EXPECT_EQ(stats.done, answers.size());
  EXPECT_EQ(stats.started, 3u);
  EXPECT_EQ(stats.died + stats.timed_out, 0u);
}

TEST(WorldWorkerPool, TheLimitsGoWithEachJob) {
  WorkerPoolOptions options = Options(1);
  options.verify.longest_game_frames = 100;
  auto pool = StartPool(options);
  ASSERT_NE(pool, nullptr);
  const WorkerAnswer answer = Send(*pool, Fixture("latt-stages-1-to-4-wall.txt")).get();
  EXPECT_EQ(answer.verdict.kind, VerdictKind::kRefused);
  EXPECT_EQ(answer.verdict.reasons, std::vector<std::string>{"frames 9365, at most 100"});
}

TEST(WorldWorkerPool, AWorkerKilledInAJobIsReplaced) {
  auto pool = StartPool(Options(1));
  ASSERT_NE(pool, nullptr);
  const pid_t first = pool->WorkerIds().at(0);
  // Stopped, the worker holds the job until it is killed.
  ASSERT_EQ(kill(first, SIGSTOP), 0);
  std::future<WorkerAnswer> answer = Send(*pool, Fixture("latt-stages-1-to-4-wall.txt"));
  WaitForJobs(*pool, 1, 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  const WorkerAnswer died = answer.get();
  EXPECT_EQ(died.kind, WorkerAnswerKind::kWorkerDied);
  EXPECT_EQ(died.verdict.reasons, std::vector<std::string>{"the verifying worker died"});
  const pid_t second = pool->WorkerIds().at(0);
  EXPECT_NE(second, first);
  EXPECT_NE(second, 0);
  // The new worker verifies, and the old one is gone (reaped).
  EXPECT_EQ(Send(*pool, Fixture("latt-stages-1-to-4-wall.txt")).get().verdict.kind,
            VerdictKind::kVerified);
  EXPECT_EQ(kill(first, 0), -1);
  const WorkerPoolStats stats = pool->Stats();
  EXPECT_EQ(stats.died, 1u);
  EXPECT_EQ(stats.started, 2u);
}

TEST(WorldWorkerPool, AWorkerDeadBetweenJobsCostsNoJob) {
  auto pool = StartPool(Options(1));
  ASSERT_NE(pool, nullptr);
  const pid_t first = pool->WorkerIds().at(0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  // Dead once its end of the socket is closed (the hang-up the pool sees).
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(first), &info, WEXITED | WNOWAIT), 0);
  const WorkerAnswer answer = Send(*pool, Fixture("latt-stages-1-to-4-wall.txt")).get();
  EXPECT_EQ(answer.kind, WorkerAnswerKind::kDone);
  EXPECT_EQ(answer.verdict.kind, VerdictKind::kVerified);
  EXPECT_NE(pool->WorkerIds().at(0), first);
  EXPECT_EQ(pool->Stats().died, 0u);
}

TEST(WorldWorkerPool, AJobOverItsTimeLimitIsEndedAndItsWorkerReplaced) {
  WorkerPoolOptions options = Options(1);
  options.job_time_limit = std::chrono::milliseconds(1);
  auto pool = StartPool(options);
  ASSERT_NE(pool, nullptr);
  const pid_t first = pool->WorkerIds().at(0);
  // A stopped worker never answers in time, however fast the machine.
  ASSERT_EQ(kill(first, SIGSTOP), 0);
  const WorkerAnswer answer = Send(*pool, Fixture("extrem-stages-1-to-8-frame.txt")).get();
  EXPECT_EQ(answer.kind, WorkerAnswerKind::kTimedOut);
  EXPECT_EQ(answer.verdict.reasons,
            std::vector<std::string>{"the replay takes longer than 1 ms to verify"});
  EXPECT_EQ(kill(first, 0), -1);  // killed and reaped
  EXPECT_NE(pool->WorkerIds().at(0), first);
  EXPECT_EQ(pool->Stats().timed_out, 1u);
}

// Its processor time is the worker's whole life's: once it has used half,
// it answers, leaves and is replaced, and no job is lost to it.
TEST(WorldWorkerPool, AWorkerLeavesAtHalfItsProcessorTimeCostingNoJob) {
  WorkerPoolOptions options = Options(1);
  options.limits.cpu_seconds = 1;
  auto pool = StartPool(options);
  ASSERT_NE(pool, nullptr);
  const pid_t first = pool->WorkerIds().at(0);
  const std::string body = Fixture("extrem-stages-1-to-8-frame.txt");
  int answered = 0;
  while (pool->Stats().started < 2) {
    const WorkerAnswer answer = Send(*pool, body).get();
    ASSERT_EQ(answer.kind, WorkerAnswerKind::kDone);
    ASSERT_EQ(answer.verdict.kind, VerdictKind::kVerified);
    ++answered;
  }
  EXPECT_GT(answered, 1);
  EXPECT_NE(pool->WorkerIds().at(0), first);
  EXPECT_EQ(kill(first, 0), -1);  // gone and reaped
  EXPECT_EQ(Send(*pool, body).get().verdict.kind, VerdictKind::kVerified);
  EXPECT_EQ(pool->Stats().died + pool->Stats().timed_out, 0u);
}

TEST(WorldWorkerPool, AFullQueueRefusesTheNextSubmission) {
  WorkerPoolOptions options = Options(1);
  options.queue_capacity = 2;
  auto pool = StartPool(options);
  ASSERT_NE(pool, nullptr);
  const pid_t worker = pool->WorkerIds().at(0);
  ASSERT_EQ(kill(worker, SIGSTOP), 0);
  const std::string body = Fixture("svar-self-no-points.txt");
  std::vector<std::future<WorkerAnswer>> answers;
  bool taken = false;
  answers.push_back(Send(*pool, body, &taken));
  EXPECT_TRUE(taken);
  WaitForJobs(*pool, 1, 0);
  for (int i = 0; i < 2; ++i) {
    answers.push_back(Send(*pool, body, &taken));
    EXPECT_TRUE(taken);
  }
  EXPECT_EQ(pool->Stats().queued, 2u);
  Send(*pool, body, &taken);
  EXPECT_FALSE(taken);
  ASSERT_EQ(kill(worker, SIGCONT), 0);
  for (auto& answer : answers) EXPECT_EQ(answer.get().verdict.kind, VerdictKind::kVerified);
  Send(*pool, body, &taken).get();
  EXPECT_TRUE(taken);
}

TEST(WorldWorkerPool, TheServerFindsTheWorkerBesideItInTheBuild) {
  EXPECT_EQ(DefaultWorkerProgram(), ORMEN_VERIFY_WORKER);
}

TEST(WorldWorkerPool, AWorkerThatCannotStartIsTold) {
  WorkerPoolOptions options = Options(1);
  options.worker_program = "/nonexistent/ormen-verify-worker";
  std::string error;
  EXPECT_EQ(WorkerPool::Start(options, error), nullptr);
  EXPECT_NE(error.find("/nonexistent/ormen-verify-worker"), std::string::npos) << error;
}

struct Probe {
  const char* what;
  int signal;  // the signal that ends it, or 0
  int status;  // its exit status when no signal ends it
};

// The probe once shut in, doing what a verifier never does.
TEST(WorldWorkerPool, TheSandboxKillsAWorkerThatReachesOut) {
  const std::vector<Probe> probes = {
      {"open", SIGSYS, 0},
      {"create", SIGSYS, 0},
      {"socket", SIGSYS, 0},
      {"exec", SIGSYS, 0},
      {"fork", SIGSYS, 0},
      // Refused (3) where the address space is limited; granted (10) in a
      // build with AddressSanitizer, which needs it unlimited.
      {"memory", 0, kWorkerAddressSpaceLimited ? 3 : 10},
      {"nothing", 0, 0},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.what);
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(ends[1], kWorkerSocket);
      execl(ORMEN_SANDBOX_PROBE, ORMEN_SANDBOX_PROBE, "3", probe.what, nullptr);
      _exit(127);
    }
    close(ends[1]);
    std::string said;
    EXPECT_TRUE(ReadFrame(ends[0], said));
    EXPECT_EQ(said, "shut in");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ends[0]);
    if (probe.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), probe.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), probe.status);
    }
  }
}

}  // namespace
}  // namespace ormen::world
