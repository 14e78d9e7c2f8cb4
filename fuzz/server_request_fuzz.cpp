// Fuzzes the server's reading and routing of a request (server/http_exchange.h,
// server/router.h, the API's handlers, the page's files) without the network:
// the bytes are a request as a client sends it. A submission is verified by
// the server's own verifier and name rules, in-process (a worker runs the
// same VerifySubmission). Checked against the HTTP front's own rules:
//  - every answer is one of the statuses the server gives, with
//    X-Content-Type-Options: nosniff once a route has it;
//  - a declared Content-Length over the body limit is refused with 413, a
//    header over its limit with 431 (or 400 for what no parser reads);
//  - a 405 names what is allowed (Allow), a 429 when to come back
//    (Retry-After), a JSON answer is JSON, its text fields escaped;
//  - no answer holds the file kept beside the page's folder, whatever the
//    path (the folder holds a link to it);
//  - the same bytes read again are answered the same.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "server/api.h"
#include "server/http_exchange.h"
#include "server/static_files.h"
#include "server/verify.h"
#include "tests/server/http_test_support.h"

namespace ormen::fuzz {
namespace {

using namespace ormen::world;

constexpr const char* kSecret = "OUTSIDE-THE-PAGE";

struct Front {
  Front() {
    // In the run's own scratch folder (scripts/fuzz removes it), and gone at
    // the end in any case (~Front).
    const char* scratch = std::getenv("ORMEN_FUZZ_TMP");
    std::string parent = scratch != nullptr && scratch[0] != '\0' ? scratch : "/tmp";
    std::filesystem::create_directories(parent);
    std::string folder = parent + "/server-request-XXXXXX";
    top = ::mkdtemp(folder.data());
    ::mkdir((top + "/web").c_str(), 0700);
    ::mkdir((top + "/web/sub").c_str(), 0700);
    std::ofstream(top + "/secret.txt") << kSecret;
    std::ofstream(top + "/web/index.html") << "<!doctype html><p>page";
    std::ofstream(top + "/web/index.html.gz") << "packed";
    std::ofstream(top + "/web/sub/a.js") << "var a;";
    (void)!::symlink((top + "/secret.txt").c_str(), (top + "/web/link.txt").c_str());
    (void)!::symlink(top.c_str(), (top + "/web/up").c_str());
    files = std::make_unique<StaticFiles>(top + "/web");
    services->store = store.get();
    services->verify = [](std::string body, std::function<void(VerifyOutcome)> done) {
      VerifyOutcome outcome;
      // Shorter than the server's limit, so that a mutated frame count
      // does not keep one input playing for minutes.
      VerifyLimits limits;
      limits.longest_game_frames = 20000;
      outcome.verdict = VerifySubmission(body, limits);
      done(outcome);
    };
    services->name_rule = NameForTable;
    AddApiRoutes(router, services);
    AddOperatorRoutes(router, &metrics);
    router.SetFallback(
        [this](const HttpRequest& request, Respond respond) { respond(files->Serve(request)); });
  }

  ~Front() { std::filesystem::remove_all(top); }

  std::string top;
  std::unique_ptr<StaticFiles> files;
  // Made anew now and then, so that a long run's kept games do not add up.
  std::unique_ptr<world::testing::MemoryStore> store =
      std::make_unique<world::testing::MemoryStore>();
  Metrics metrics;
  TokenBuckets buckets{1e9, 1e9};
  Router router{&metrics, &buckets};
  std::shared_ptr<ApiServices> services = std::make_shared<ApiServices>();
};

// The declared Content-Length of the first header block, if one is.
std::optional<unsigned long long> DeclaredLength(const std::string& bytes) {
  const std::size_t end = bytes.find("\r\n\r\n");
  std::string head = bytes.substr(0, end);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = head.find("\r\ncontent-length:");
  if (at == std::string::npos || end == std::string::npos) return std::nullopt;
  std::size_t digits = at + 17;
  while (digits < head.size() && (head[digits] == ' ' || head[digits] == '\t')) ++digits;
  std::size_t stop = digits;
  while (stop < head.size() && std::isdigit(static_cast<unsigned char>(head[stop]))) ++stop;
  if (stop == digits || stop - digits > 18 || (stop < head.size() && head[stop] != '\r'))
    return std::nullopt;
  if (head.find("\r\ncontent-length:", at + 1) != std::string::npos) return std::nullopt;
  return std::stoull(head.substr(digits, stop - digits));
}

}  // namespace
}  // namespace ormen::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ormen::fuzz;
  static Front front;
  static std::size_t runs = 0;
  if (++runs % 4096 == 0) {
    front.store = std::make_unique<ormen::world::testing::MemoryStore>();
    front.services->store = front.store.get();
  }
  const std::string bytes(InputBytes(data, size));
  ExchangeLimits limits;
  limits.header_bytes = 1024;
  limits.body_bytes = 4096;
  const Exchange exchange = AnswerBytes(bytes, front.router, limits);
  const HttpResponse& response = exchange.response;
  static const std::set<int> kStatuses = {0,   200, 201, 304, 400, 404, 405,
                                          413, 415, 422, 429, 431, 500, 503};
  Require(kStatuses.count(response.status) == 1, "a status the server never gives");
  if (exchange.complete) {
    Require(response.Header("X-Content-Type-Options") == "nosniff", "an answer without nosniff");
  }
  // (A header over its own limit is refused for that first.)
  if (const auto length = DeclaredLength(bytes); length && *length > limits.body_bytes) {
    const bool long_header = bytes.find("\r\n\r\n") + 4 > limits.header_bytes;
    Require(
        response.status == 413 || response.status == 400 || (long_header && response.status == 431),
        "a declared body over the limit not refused with 413");
  }
  if (bytes.find("\r\n\r\n") == std::string::npos && bytes.size() > limits.header_bytes + 64 &&
      response.status != 0) {
    Require(response.status == 431 || response.status == 400,
            "a header over the limit not refused with 431");
  }
  if (response.status == 405) Require(!response.Header("Allow").empty(), "a 405 without Allow");
  if (response.status == 429)
    Require(!response.Header("Retry-After").empty(), "a 429 without Retry-After");
  if (response.Header("Content-Type").rfind("application/json", 0) == 0)
    Require(nlohmann::json::accept(response.body), "a JSON answer that is not JSON");
  Require(response.body.find(kSecret) == std::string::npos, "a file outside the page served");
  // Read again: the same answer (a submission kept the first time is the
  // same game the second, 201 then 200).
  const Exchange again = AnswerBytes(bytes, front.router, limits);
  const bool kept_then_found = response.status == 201 && again.response.status == 200;
  Require(again.response.status == response.status || kept_then_found,
          "the same bytes answered otherwise");
  return 0;
}
