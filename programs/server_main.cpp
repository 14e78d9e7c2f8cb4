// ormen-server: the world table's server. It serves the built web page and
// the API under /api/, where a submitted replay is played through the
// game's own code and kept only when it plays to the score it claims; the
// operators' commands hide and show a kept game and check them all again.
#include <getopt.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/play_dir.h"
#include "programs/server_service.h"
#include "programs/shared_options.h"
#include "server/api.h"
#include "server/http_server.h"
#include "server/metrics.h"
#include "server/router.h"
#include "server/token_buckets.h"
#include "server/verify.h"

namespace {

using namespace ormen::world;

constexpr const char* kProgram = "ormen-server";

const char* kUsage =
    "Usage: ormen-server [OPTION]...        serve the page and the world table\n"
    "       ormen-server [--db PATH|URL] hide ID | unhide ID | check\n"
    "\n"
    "  -w, --web DIR                 the built web page to serve (default: the installed one)\n"
    "  -d, --db PATH|URL             the SQLite file, or postgresql://... (default:\n"
    "                                $XDG_DATA_HOME/ormen-server/world.sqlite)\n"
    "  -l, --listen HOST:PORT        the address to listen on (default 127.0.0.1:8080;\n"
    "                                an IPv6 address in brackets, port 0 a free one)\n"
    "      --threads N               threads answering requests (default: the cores)\n"
    "      --verify-threads N        sandboxed worker processes verifying submissions\n"
    "                                (default: the cores)\n"
    "      --verify-queue N          submissions waiting for a worker at most (default 256;\n"
    "                                more are answered 503 with Retry-After: 2)\n"
    "      --verify-time SECONDS     one verification's time at most (default 10)\n"
    "      --verify-memory MIB       a worker's address space at most (default 512)\n"
    "      --longest-game FRAMES     the longest game the table takes (default 432000)\n"
    "      --header-limit BYTES      a request's header at most (default 8192)\n"
    "      --body-limit BYTES        a request's body at most (default 1048576)\n"
    "      --request-time SECONDS    a request read whole within (default 10)\n"
    "      --idle-time SECONDS       a kept-alive connection idle at most (default 60)\n"
    "      --connections N           connections at most (default 4096)\n"
    "      --connections-per-address N  from one address at most (default 32)\n"
    "      --submit-rate N           submissions a second from one address (default 1)\n"
    "      --submit-burst N          submissions at once from one address (default 20)\n"
    "      --trust-proxy ADDR        a proxy whose X-Forwarded-For names the client\n"
    "                                (may be given more than once)\n"
    "      --stop-time SECONDS       the requests in flight answered within, on SIGTERM\n"
    "                                (default 10)\n"
    "  -h, --help                    show this help and exit\n"
    "      --version                 show the version and exit\n"
    "\n"
    "Commands:\n"
    "  hide ID      leave the kept game ID out of the tables\n"
    "  unhide ID    show it again\n"
    "  check        verify every kept game again; status 1 when one does not verify\n";

// Tells standard error what is wrong with the command line and returns 2, so that a caller can
// return the call itself. Faults met later, in the database or the listener, end with 1 instead.
int Wrong(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  std::fprintf(stderr, "Try 'ormen-server --help' for more information.\n");
  return 2;
}

// True only when the whole text is one decimal number from `low` to `high`, both included. `end`
// still at the start means no digits, and anything left after the number refuses it, so "" and
// "12x" both fail. `value` is written even on failure; callers use it only after true.
bool Whole(const char* text, long low, long high, long& value) {
  // strtol sets errno on overflow but does not clear it on success, so an older error would make a
  // good number look bad.
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// As Whole, for numbers with a fraction. strtod also reads "nan" and "inf": a NaN fails both
// comparisons and an infinity one of them, so neither gets through.
bool Real(const char* text, double low, double high, double& value) {
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text, &end);
  return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// looked up counts as none.
bool IsFolder(const std::string& path) {
  struct stat status {};
  return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Only an absolute XDG_DATA_HOME is used; an unset, empty or relative one gives way to
// .local/share under HOME. With XDG_DATA_HOME=/data the result is /data/ormen-server/world.sqlite.
std::string DefaultDb() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data != nullptr && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.local/share";
  }
  return base + "/ormen-server/world.sqlite";
}

// The page installed beside the program (PREFIX/share/ormen-server/web), else
// the one scripts/web built in this source tree when the program runs from
// its build folder.
std::string DefaultWeb() {
  const std::string program_dir = ormen::ProgramDir();
  if (!program_dir.empty()) {
    const std::string installed = program_dir + "/../share/ormen-server/web";
    if (IsFolder(installed)) return installed;
  }
#if defined(ORMEN_SERVER_BUILD_DIR) && defined(ORMEN_SERVER_BUILD_WEB)
  // The build tree's page is taken only when the program runs from exactly that build folder, so a
  // copy elsewhere does not pick up a page from a source tree.
  if (program_dir == ORMEN_SERVER_BUILD_DIR && IsFolder(ORMEN_SERVER_BUILD_WEB))
    return ORMEN_SERVER_BUILD_WEB;
#endif
  // Empty stands for no page found.
  return {};
}

// The folder of a SQLite file made when missing (0700, as the game makes its
// own), so that the default place works on a fresh machine.
void MakeFolderOf(const std::string& db) {
  // A PostgreSQL database is named by a URL, which has no local folder to make.
  if (db.rfind("postgres", 0) == 0) return;
  const std::size_t slash = db.rfind('/');
  // A bare file name lies in the current directory and "/x" in the root, so there is no folder to
  // make for either.
  if (slash == std::string::npos || slash == 0) return;
  const std::string folder = db.substr(0, slash);
  // Makes each parent in turn, since mkdir makes one level only: for the folder "/a/b" it makes
  // "/a" at the second slash and "/a/b" at the end. Starting at 1 skips the root's own slash.
  // Results are ignored because a folder that exists already is the usual failure; a real one
  // shows when the database is opened.
  for (std::size_t at = 1; at <= folder.size(); ++at)
    if (at == folder.size() || folder[at] == '/') ::mkdir(folder.substr(0, at).c_str(), 0700);
}

// What the options fill in, starting from the values of a run without them. `web_given` tells an
// explicit --web from none, since only the latter lets DefaultWeb choose.
struct Settings {
  ServiceSettings service;
  HttpLimits limits;
  std::string listen = "127.0.0.1:8080";
  double submit_rate = 1;
  double submit_burst = 20;
  bool web_given = false;
};

// Results for the long options that have no letter. They begin at 1000, above any character code,
// so that getopt_long's answer cannot be confused with 'w', ':' or '?'.
enum Option {
  kThreads = 1000,
  kVerifyThreads,
  kVerifyQueue,
  kVerifyTime,
  kVerifyMemory,
  kLongestGame,
  kHeaderLimit,
  kBodyLimit,
  kRequestTime,
  kIdleTime,
  kConnections,
  kPerAddress,
  kSubmitRate,
  kSubmitBurst,
  kTrustProxy,
  kStopTime,
  kVersion,
};

// Builds the server, runs it until it is stopped and returns the exit status. The parts are handed
// to one another by pointer or reference, so the order of declaration matters: locals are
// destroyed in reverse, which ends the server before the router, the router before the buckets and
// the service before the metrics.
int Serve(Settings& settings) {
  // Every connection is a descriptor: the soft limit of open files (1024
  // from a shell) runs out long before --connections, and then the
  // listener cannot take even the connection it would refuse. It is raised
  // to the hard limit (the workers set their own).
  rlimit files{};
  // A failure of either call does not end the start: the server then runs with the limit it had.
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  // A given --web is left as it is even when it is wrong, so that the installed page does not
  // quietly take its place.
  if (!settings.web_given) settings.service.web = DefaultWeb();
  // Done before BuildService gets the path: SQLite creates a missing file but not a missing
  // folder.
  MakeFolderOf(settings.service.db);
  Metrics metrics;
  std::string error;
  std::unique_ptr<Service> service = BuildService(settings.service, metrics, error);
  if (!service) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  TokenBuckets buckets(settings.submit_rate, settings.submit_burst);
  Router router(&metrics, &buckets);
  AddApiRoutes(router, service->api);
  AddOperatorRoutes(router, &metrics);
  // The fallback keeps a plain pointer into `service`. That holds because `service` was declared
  // before the router and is not reset while the server runs.
  if (service->files) {
    const StaticFiles* files = service->files.get();
    router.SetFallback(
        [files](const HttpRequest& request, Respond respond) { respond(files->Serve(request)); });
  }
  settings.limits.stop_on_signals = true;
  HttpServer server(router, settings.limits, &metrics);
  if (!server.Listen(settings.listen, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  std::string host;
  unsigned short port = 0;
  // Split only for the line printed below: main has already checked a given address. The port
  // printed is asked of the server instead, because with port 0 the system picks one.
  SplitListen(settings.listen, host, port);
  // A colon in the host marks an IPv6 address, which needs brackets in a URL to keep its own
  // colons apart from the port's.
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  std::printf("%s: serving http://%s:%u/%s\n", kProgram, host.c_str(), server.Port(),
              service->files ? "" : " (the API only: no web page found, see --web)");
  // Output to a pipe or a file is buffered in blocks, so without the flush a supervisor waiting
  // for this line would not see it while the server runs.
  std::fflush(stdout);
  server.Run();
  std::printf("%s: stopped\n", kProgram);
  return 0;
}

// Runs one operators' command and returns the exit status. `words` must not be empty; main calls
// this only when a word is left. The words are checked in full before the database is opened, so a
// mistyped command touches nothing.
int Command(const ServiceSettings& settings, const std::vector<std::string>& words) {
  const std::string& db = settings.db;
  const std::string& command = words[0];
  long id = 0;
  if (command == "hide" || command == "unhide") {
    if (words.size() != 2 || !Whole(words[1].c_str(), 1, 999'999'999'999'999'999L, id))
      return Wrong(command + " takes one game's id, a number from 1");
  } else if (command == "check") {
    if (words.size() != 1) return Wrong("check takes nothing more");
  } else {
    return Wrong("no command '" + command + "' (hide, unhide, check)");
  }
  MakeFolderOf(db);
  std::string error;
  std::unique_ptr<WorldStore> store = OpenStore(db, error);
  if (!store) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
  }
  if (command != "check") {
    // Hiding and unhiding are one call that differs in its flag; false is told as an id that no
    // kept game has.
    if (!store->SetHidden(id, command == "hide")) {
      std::fprintf(stderr, "%s: no game %ld is kept\n", kProgram, id);
      return 1;
    }
    std::printf("%s: game %ld %s\n", kProgram, id, command == "hide" ? "hidden" : "shown");
    return 0;
  }
  long kept = 0;
  long failed = 0;
  // The check goes by the --longest-game given with this command, not by what a running server was
  // started with. A server run with another value needs the same one here to be judged alike.
  const VerifyLimits limits{.longest_game_frames = settings.longest_frames};
  // The counters are captured by reference and add up over the games. Returning from the lambda
  // only goes on to the next game; `whole` says whether the store was read to its end.
  const bool whole = store->ForEach([&](const Entry& entry, const std::string& replay) {
    ++kept;
    const Verdict verdict = VerifySubmission(replay, limits);
    // A replay that verifies is not enough: it must also play to the score, difficulty, stage and
    // frames kept in its entry. An entry with score 900 whose replay plays to 800 is counted as
    // failed.
    if (verdict.kind == VerdictKind::kVerified && verdict.score == entry.score &&
        verdict.difficulty == entry.difficulty && verdict.stage == entry.stage &&
        verdict.frames == entry.frames)
      return;
    ++failed;
    // Stays empty when the verdict gives no reasons, as for a sound replay with an entry that does
    // not match; the line printed then says so in its own words.
    std::string reasons;
    for (const std::string& reason : verdict.reasons)
      reasons += (reasons.empty() ? "" : "; ") + reason;
    std::printf("game %lld: does not verify: %s\n", static_cast<long long>(entry.id),
                reasons.empty() ? "its entry differs from its game" : reasons.c_str());
  });
  if (!whole) {
    // Not a pass: what was not read was not checked.
    std::fprintf(stderr,
                 "%s: the database could not be read to its end: %ld checked, %ld do not verify\n",
                 kProgram, kept, failed);
    return 1;
  }
  // With 10 kept and 2 failed this tells 10, 8 and 2, and the status is 1. A table without games
  // passes with 0.
  std::printf("%s: %ld kept, %ld verify, %ld do not\n", kProgram, kept, kept - failed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

// Reads the options into `settings`, then runs the command the remaining words name, or serves
// when there are none. Numbers are checked as they are read and the first wrong one ends the
// program with status 2, so Serve and Command get them in range. An option given twice keeps its
// last value, except --trust-proxy, which adds to a list.
int main(int argc, char** argv) {
  Settings settings;
  settings.service.db = DefaultDb();
  static const option kOptions[] = {
      {"web", required_argument, nullptr, 'w'},
      {"db", required_argument, nullptr, 'd'},
      {"listen", required_argument, nullptr, 'l'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {"threads", required_argument, nullptr, kThreads},
      {"verify-threads", required_argument, nullptr, kVerifyThreads},
      {"verify-queue", required_argument, nullptr, kVerifyQueue},
      {"verify-time", required_argument, nullptr, kVerifyTime},
      {"verify-memory", required_argument, nullptr, kVerifyMemory},
      {"longest-game", required_argument, nullptr, kLongestGame},
      {"header-limit", required_argument, nullptr, kHeaderLimit},
      {"body-limit", required_argument, nullptr, kBodyLimit},
      {"request-time", required_argument, nullptr, kRequestTime},
      {"idle-time", required_argument, nullptr, kIdleTime},
      {"connections", required_argument, nullptr, kConnections},
      {"connections-per-address", required_argument, nullptr, kPerAddress},
      {"submit-rate", required_argument, nullptr, kSubmitRate},
      {"submit-burst", required_argument, nullptr, kSubmitBurst},
      {"trust-proxy", required_argument, nullptr, kTrustProxy},
      {"stop-time", required_argument, nullptr, kStopTime},
      {nullptr, 0, nullptr, 0},
  };
  // Keeps getopt_long from printing messages of its own; the ':' and default cases word them
  // instead.
  opterr = 0;
  int option = 0;
  // The leading + stops at the first word that is not an option, so options must come before the
  // command: in `check --db x` the last two words reach Command, which refuses them. The colon
  // after it makes a missing value come back as ':' rather than '?'.
  while ((option = getopt_long(argc, argv, "+:w:d:l:h", kOptions, nullptr)) != -1) {
    long number = 0;
    double real = 0;
    // optind already points past what was read, so the argument before it is the option as typed,
    // or its value when that stood apart. Only the ':' and default cases use it.
    const std::string name = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    auto refuse = [&](const std::string& what) { return Wrong(what); };
    switch (option) {
      case 'w':
        settings.service.web = optarg;
        settings.web_given = true;
        break;
      case 'd':
        settings.service.db = optarg;
        break;
      case 'l': {
        std::string host;
        unsigned short port = 0;
        // The parts are dropped: this split only tests the form, so that a mistake is told as a
        // usage error. The text is kept whole for Listen.
        if (!SplitListen(optarg, host, port))
          return refuse(std::string("--listen: not HOST:PORT (an IPv6 address in brackets): ") +
                        optarg);
        settings.listen = optarg;
        break;
      }
      // Help and version answer as soon as they are reached, so options after them are not looked
      // at.
      case 'h':
        std::fputs(kUsage, stdout);
        return 0;
      case kVersion:
        std::fputs(ormen::VersionText(kProgram).c_str(), stdout);
        return 0;
      case kThreads:
        if (!Whole(optarg, 1, 1024, number)) return refuse("--threads: a number from 1 to 1024");
        settings.limits.threads = static_cast<int>(number);
        break;
      case kVerifyThreads:
        if (!Whole(optarg, 1, 1024, number))
          return refuse("--verify-threads: a number from 1 to 1024");
        settings.service.verify_threads = static_cast<int>(number);
        break;
      case kVerifyQueue:
        if (!Whole(optarg, 1, 1'000'000, number))
          return refuse("--verify-queue: a number from 1 to 1000000");
        settings.service.verify_queue = static_cast<std::size_t>(number);
        break;
      case kVerifyTime:
        if (!Real(optarg, 0.01, 86400, real))
          return refuse("--verify-time: a number of seconds above 0");
        // Seconds become whole milliseconds, the rest cut off: 2.5 gives 2500. The lower bound of
        // 0.01 gives 10, so the time cannot come out as zero.
        settings.service.verify_time = std::chrono::milliseconds(static_cast<long>(real * 1000));
        break;
      case kVerifyMemory:
        if (!Whole(optarg, 64, 1 << 20, number))
          return refuse("--verify-memory: a number of MiB from 64");
        // From MiB to bytes: 512 becomes 536870912. The cast comes before the shift so that it is
        // done in 64 bits even where long is narrower.
        settings.service.verify_memory = static_cast<std::uint64_t>(number) << 20;
        break;
      case kLongestGame:
        if (!Whole(optarg, 1, 100'000'000, number))
          return refuse("--longest-game: a number of frames from 1");
        settings.service.longest_frames = number;
        break;
      case kHeaderLimit:
        if (!Whole(optarg, 512, 1 << 20, number))
          return refuse("--header-limit: a number of bytes from 512 to 1048576");
        settings.limits.header_bytes = static_cast<std::size_t>(number);
        break;
      case kBodyLimit:
        if (!Whole(optarg, 1024, 64L << 20, number))
          return refuse("--body-limit: a number of bytes from 1024 to 67108864");
        settings.limits.body_bytes = static_cast<std::size_t>(number);
        break;
      // The three times share one range and one conversion; only the name in the message and the
      // field filled differ.
      case kRequestTime:
      case kIdleTime:
      case kStopTime: {
        if (!Real(optarg, 0.01, 86400, real))
          return refuse(std::string(option == kRequestTime ? "--request-time"
                                    : option == kIdleTime  ? "--idle-time"
                                                           : "--stop-time") +
                        ": a number of seconds above 0");
        // The conditional below yields the chosen field itself, not a copy, so the assignment
        // lands in `settings.limits`.
        const std::chrono::milliseconds time(static_cast<long>(real * 1000));
        (option == kRequestTime ? settings.limits.request_time
         : option == kIdleTime  ? settings.limits.idle_time
                                : settings.limits.stop_time) = time;
        break;
      }
      case kConnections:
        if (!Whole(optarg, 1, 1'000'000, number))
          return refuse("--connections: a number from 1 to 1000000");
        settings.limits.connections = static_cast<int>(number);
        break;
      case kPerAddress:
        if (!Whole(optarg, 1, 1'000'000, number))
          return refuse("--connections-per-address: a number from 1 to 1000000");
        settings.limits.connections_per_address = static_cast<int>(number);
        break;
      case kSubmitRate:
        // A fraction is allowed: 0.5 is one submission every two seconds.
        if (!Real(optarg, 0.0001, 1e6, real)) return refuse("--submit-rate: a number above 0");
        settings.submit_rate = real;
        break;
      case kSubmitBurst:
        // Less than one submission at once would mean none at all, hence the lower bound of 1.
        if (!Real(optarg, 1, 1e6, real)) return refuse("--submit-burst: a number from 1");
        settings.submit_burst = real;
        break;
      case kTrustProxy: {
        std::string host;
        unsigned short port = 0;
        if (!SplitListen(std::string(optarg).find(':') != std::string::npos
                             ? "[" + std::string(optarg) + "]:0"
                             : std::string(optarg) + ":0",
                         host, port))
          return refuse(std::string("--trust-proxy: not an IP address: ") + optarg);
        settings.limits.trusted_proxies.emplace_back(optarg);
        break;
      }
      case ':':
        return refuse(name + ": needs a value");
      default:
        return refuse("unknown option " + name);
    }
  }
  // getopt_long has stopped at the first word that is no option, so the words from optind on are
  // the command and its arguments.
  if (optind < argc) {
    const std::vector<std::string> words(argv + optind, argv + argc);
    return Command(settings.service, words);
  }
  return Serve(settings);
}
