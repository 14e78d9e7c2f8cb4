#include "programs/server_service.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>

#include "app/watch.h"
#include "platform/machine/language.h"
#include "platform/machine/text.h"
#include "programs/replay_check.h"
#include "records/name_entry_step.h"
#include "replay/replay_format.h"

namespace ormen::world {
namespace {

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace

Verdict VerifyBodyHere(const std::string& body, long longest_frames) {
  Verdict verdict;
  Replay replay;
  std::string error;
  if (!LoadReplayText("replay", body, replay, error)) {
    verdict.kind = VerdictKind::kRefused;
    verdict.reasons.push_back(error);
    return verdict;
  }
  if (std::string note = VersionNote("replay", replay); !note.empty())
    verdict.reasons.push_back(note);
  if (replay.cut) verdict.reasons.push_back("replay: the game was cut in its middle");
  if (replay.frames > longest_frames)
    verdict.reasons.push_back("replay: longer than the table takes (" +
                              std::to_string(replay.frames) + " frames, at most " +
                              std::to_string(longest_frames) + ")");
  if (!verdict.reasons.empty()) {
    verdict.kind = VerdictKind::kRefused;
    return verdict;
  }
  const std::vector<std::string> differences = CheckDifferences(replay, CheckReplay(replay));
  verdict.kind = differences.empty() ? VerdictKind::kVerified : VerdictKind::kNotVerified;
  verdict.reasons = differences;
  verdict.difficulty = replay.difficulty;
  verdict.score = replay.score;
  verdict.stage = replay.stage;
  verdict.frames = replay.frames;
  verdict.language = std::string(LanguageCode(replay.language));
  // The names of the table the game started from only label it: play never
  // reads them.
  Replay deciding = replay;
  deciding.names = {};
  verdict.game_hash = Sha256Hex(WriteReplay(deciding));
  return verdict;
}

std::optional<std::string> NameByEntryRules(const std::string& name, std::string& error) {
  if (!IsWellFormedUtf8(name)) {
    error = "not UTF-8";
    return std::nullopt;
  }
  const Text typed = Cp437(name);
  NameEntryState state;
  const RecentNames none{};
  for (const char key : typed) {
    const std::size_t before = state.name.size();
    state = NameEntryStep(state, Text(1, key), none).state;
    if (state.name.size() != before + 1) {
      error = before >= 16 ? "longer than 16 characters"
                           : "only the letters a to z, å, ä, ö and the blank";
      return std::nullopt;
    }
  }
  if (typed.size() != state.name.size() || state.name.empty() ||
      state.name.find_first_not_of(' ') == Text::npos) {
    error = "empty";
    return std::nullopt;
  }
  return ToUtf8(state.name);
}

InProcessVerifier::InProcessVerifier(int threads, std::size_t queue, long longest_frames,
                                     Metrics* metrics)
    : queue_limit_(queue), longest_frames_(longest_frames), metrics_(metrics) {
  if (threads <= 0) threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  if (metrics_ != nullptr) {
    metrics_->Describe("ormen_verifications_total", "counter", "Submissions verified, by verdict.");
    metrics_->Describe("ormen_verification_seconds_total", "counter",
                       "Time spent verifying submissions.");
    metrics_->Describe("ormen_verify_queue_depth", "gauge", "Submissions waiting to be verified.");
    metrics_->AddCollector([this](Metrics& figures) {
      std::lock_guard lock(mutex_);
      figures.Set("ormen_verify_queue_depth", "", static_cast<double>(queue_.size()));
    });
  }
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

InProcessVerifier::~InProcessVerifier() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  // What was still waiting is not verified: asked for again, as when full.
  for (Job& job : queue_) {
    VerifyOutcome busy;
    busy.busy = true;
    busy.reason = "the server is stopping: send it again later";
    job.done(std::move(busy));
  }
}

void InProcessVerifier::Verify(std::string body, std::function<void(VerifyOutcome)> done) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() < queue_limit_ && !ending_) {
      queue_.push_back({std::move(body), std::move(done)});
      ready_.notify_one();
      return;
    }
  }
  VerifyOutcome busy;
  busy.busy = true;
  busy.reason = "too many games are being verified: send it again later";
  done(std::move(busy));
}

void InProcessVerifier::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      if (ending_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    const auto start = std::chrono::steady_clock::now();
    VerifyOutcome outcome;
    outcome.verdict = VerifyBodyHere(job.body, longest_frames_);
    if (metrics_ != nullptr) {
      const char* kind = outcome.verdict.kind == VerdictKind::kVerified  ? "verified"
                         : outcome.verdict.kind == VerdictKind::kRefused ? "refused"
                                                                         : "not_verified";
      metrics_->Add("ormen_verifications_total", std::string("verdict=\"") + kind + "\"");
      metrics_->Add(
          "ormen_verification_seconds_total", "",
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    job.done(std::move(outcome));
  }
}

std::unique_ptr<WorldStore> OpenStore(const std::string& db, std::string& error) {
#ifdef ORMEN_SERVER_HAS_STORE
  return OpenWorldStore(db, error);
#else
  // The stores are not in this build yet: nothing can be kept.
  error = db + ": this build has no store";
  return nullptr;
#endif
}

std::unique_ptr<Service> BuildService(const ServiceSettings& settings, Metrics& metrics,
                                      std::string& error) {
  auto service = std::make_unique<Service>();
  service->store = OpenStore(settings.db, error);
  if (!service->store) return nullptr;
  if (!settings.web.empty()) {
    service->files = std::make_unique<StaticFiles>(settings.web);
    if (!service->files->ok()) {
      error = service->files->error();
      return nullptr;
    }
  }
  service->verifier = std::make_unique<InProcessVerifier>(
      settings.verify_threads, settings.verify_queue, settings.longest_frames, &metrics);
  service->api = std::make_shared<ApiServices>();
  service->api->store = service->store.get();
  InProcessVerifier* verifier = service->verifier.get();
  service->api->verify = [verifier](std::string body, std::function<void(VerifyOutcome)> done) {
    verifier->Verify(std::move(body), std::move(done));
  };
  service->api->name_rule = NameByEntryRules;
  return service;
}

}  // namespace ormen::world
