// Tries each of ormen-server's defences against a real server it starts (on
// 127.0.0.1, a free port, a SQLite file in a temporary folder, its real
// verification workers), and prints a line for each: what was tried, what
// the server answered, and whether an honest client was served meanwhile.
// The honest client comes from 127.0.0.2, an address of its own, and asks
// for GET /api/tables/mellan and sends a verified game again and again
// while the attack goes on; its latencies are printed. Most attacks get a
// server of their own, started with small limits so that they are quick;
// the limits are printed. Run by hand: it measures, it asserts nothing.
//
//   build/defences [--games DIR] [--server PROGRAM] [--slow N] [--server-files N]
//
// --games: where the bot's games are kept (made when it holds none; default
// defences-games); --slow: the slow connections of the slowloris attack
// (default 1000); --server-files: the server's limit of open files (default:
// this program's hard limit, which it raises its own to).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/bench_figures.h"
#include "replay/replay_format.h"
#include "tests/server/bot_games.h"
#include "tests/server/nothing_lost.h"
#include "tests/support/play_dir.h"

namespace ormen::world {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Reply;

constexpr const char* kHonestAddress = "127.0.0.2";

struct Settings {
  fs::path games = "defences-games";
  std::string server = ORMEN_SERVER_PROGRAM;
  fs::path replays = ORMEN_REPLAY_DIR;
  int slow = 1000;
  long server_files = 0;  // the server's limit of open files, 0 for this program's
};

double MsSince(Clock::time_point began) {
  return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Ms(double ms) { return ms < 10 ? Format("%.1f ms", ms) : Format("%.0f ms", ms); }

// A connection to the server from the loopback address `source`.
int ConnectFrom(unsigned short port, const char* source) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What came back on a connection within a wait: a whole answer, or the
// connection closed, or nothing.
struct Answer {
  Reply reply;
  bool closed = false;
  double ms = 0;  // from the start of the wait to the answer or the close
  std::size_t bytes = 0;
};

Answer Await(int fd, std::chrono::milliseconds wait) {
  Answer answer;
  std::string bytes;
  const Clock::time_point began = Clock::now();
  const auto end = began + wait;
  for (;;) {
    const std::size_t header_end = bytes.find("\r\n\r\n");
    if (header_end != std::string::npos) {
      answer.reply = testing::ParseReply(bytes);
      const std::string length = answer.reply.Header("content-length");
      const std::size_t size = length.empty() ? 0 : std::stoul(length);
      if (bytes.size() >= header_end + 4 + size) break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    pollfd poll_fd{fd, POLLIN, 0};
    if (::poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[65536];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      answer.closed = true;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  answer.ms = MsSince(began);
  answer.bytes = bytes.size();
  if (answer.reply.status == 0) answer.reply = testing::ParseReply(bytes);
  return answer;
}

// "413 in 0.3 ms", "429 Retry-After: 3 in 1.0 ms", "closed after 5.0 s".
std::string Describe(const Answer& answer) {
  if (answer.reply.status == 0)
    return answer.closed ? "closed after " + Format("%.1f s", answer.ms / 1000) +
                               (answer.bytes > 0 ? " (a part answer)" : " with no answer")
                         : "no answer in " + Format("%.1f s", answer.ms / 1000);
  std::string text = std::to_string(answer.reply.status);
  const std::string retry = answer.reply.Header("retry-after");
  if (!retry.empty()) text += " Retry-After: " + retry;
  return text + " in " + Ms(answer.ms);
}

Answer Ask(unsigned short port, const std::string& request, std::chrono::milliseconds wait = 20s,
           const char* source = "127.0.0.1") {
  const int fd = ConnectFrom(port, source);
  if (fd < 0) return {};
  Answer answer;
  if (testing::SendAll(fd, request)) answer = Await(fd, wait);
  ::close(fd);
  return answer;
}

std::string Shorten(std::string text, std::size_t most = 110) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  if (text.size() > most) text = text.substr(0, most) + "...";
  return text;
}

// A server of its own in a new temporary folder, its page there too.
class Fresh {
 public:
  Fresh(const Settings& settings, std::vector<std::string> options) : options_(options) {
    static int made = 0;
    dir_ = fs::temp_directory_path() /
           ("ormen-defences-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "web");
    std::ofstream(dir_ / "web" / "index.html") << "<!doctype html><p>Ormen</p>\n";
    options.insert(options.end(),
                   {"--db", (dir_ / "world.sqlite").string(), "--web", (dir_ / "web").string()});
    // The server inherits the limit of open files this program has then.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    rlimit lower = files;
    if (settings.server_files > 0)
      lower.rlim_cur = std::min<rlim_t>(files.rlim_max, static_cast<rlim_t>(settings.server_files));
    ::setrlimit(RLIMIT_NOFILE, &lower);
    server_ = std::make_unique<testing::ServerProcess>(settings.server, options);
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (server_->port() == 0) {
      std::fprintf(stderr, "defences: the server did not start: %s\n",
                   server_->first_line().c_str());
      std::exit(1);
    }
  }
  ~Fresh() {
    server_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  unsigned short port() const { return server_->port(); }
  testing::ServerProcess& process() { return *server_; }
  // The options it was started with, for the output.
  std::string Options() const {
    std::string text;
    for (const std::string& option : options_) text += (text.empty() ? "" : " ") + option;
    return text.empty() ? "defaults" : text;
  }

 private:
  std::vector<std::string> options_;
  fs::path dir_;
  std::unique_ptr<testing::ServerProcess> server_;
};

// The honest client: from its own address, a table read every 250 ms and
// a verified game sent every second, for as long as it lives.
class Honest {
 public:
  Honest(unsigned short port, const std::vector<std::string>& games)
      : thread_([this, port, &games] {
          std::size_t next = 0;
          for (int round = 0; round == 0 || !done_; ++round) {
            const Clock::time_point began = Clock::now();
            const Answer read = Ask(port, testing::Get("/api/tables/mellan"), 20s, kHonestAddress);
            Note(reads_, read);
            if (round % 4 == 0 && !games.empty()) {
              const Answer sent =
                  Ask(port, testing::Post("/api/games?name=Honest", games[next++ % games.size()]),
                      20s, kHonestAddress);
              Note(sends_, sent);
            }
            std::this_thread::sleep_until(began + 250ms);
          }
        }) {}
  ~Honest() { Stop(); }

  // "GET 200 x12 p50 0.4 ms max 1.2 ms; POST 201 x3 max 14 ms".
  std::string Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return Summary("GET", reads_) + "; " + Summary("POST", sends_);
  }
  // "yes" when every request of it was answered as it should be, "reads
  // only" when its games were not all kept, "NO" when a read failed.
  std::string Served() {
    std::lock_guard lock(mutex_);
    auto all = [](const Samples& samples, std::vector<int> good) {
      if (samples.ms.empty()) return false;
      for (const auto& [status, count] : samples.statuses)
        if (std::find(good.begin(), good.end(), status) == good.end()) return false;
      return true;
    };
    if (!all(reads_, {200})) return "NO";
    return all(sends_, {200, 201}) ? "yes" : "reads only";
  }

 private:
  struct Samples {
    std::map<int, int> statuses;
    std::vector<double> ms;
  };
  void Note(Samples& samples, const Answer& answer) {
    std::lock_guard lock(mutex_);
    ++samples.statuses[answer.reply.status];
    samples.ms.push_back(answer.ms);
  }
  std::string Summary(const char* what, const Samples& samples) {
    std::lock_guard lock(mutex_);
    if (samples.ms.empty()) return std::string(what) + " none";
    std::string text = what;
    for (const auto& [status, count] : samples.statuses)
      text += " " + (status == 0 ? std::string("none") : std::to_string(status)) + "x" +
              std::to_string(count);
    return text + " p50 " + Ms(bench::Median(samples.ms)) + " max " +
           Ms(*std::max_element(samples.ms.begin(), samples.ms.end()));
  }

  std::mutex mutex_;
  Samples reads_;
  Samples sends_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct Line {
  std::string number;
  std::string defence;
  std::string server;  // the options it ran with
  std::string tried;
  std::string answered;
  std::string honest;  // "" when there was none
  bool held = false;   // the defence answered as it should
  std::string served;  // whether the honest client was served
};

std::vector<Line> lines;

void Print(const Line& line) {
  std::printf("%s. %s [server: %s]\n   tried:    %s\n   answered: %s\n", line.number.c_str(),
              line.defence.c_str(), line.server.c_str(), line.tried.c_str(), line.answered.c_str());
  if (!line.honest.empty()) std::printf("   honest:   %s\n", line.honest.c_str());
  std::fflush(stdout);
  lines.push_back(line);
}

struct Games {
  std::vector<std::string> bench;   // the bot's games, longest first
  std::vector<std::string> honest;  // a few of them, kept for the honest client
  std::size_t used = 0;
  // A game not sent before.
  const std::string& Next() { return bench[used++ % bench.size()]; }
};

long FramesOf(const std::string& game) {
  const ReplayReading reading = ReadReplay(game);
  return reading.ok ? static_cast<long>(reading.replay.frames) : 0;
}

std::string Frames(const std::string& game) { return std::to_string(FramesOf(game)) + " frames"; }

// 1. A body declared far over the limit: answered before it is sent.
void HugeBody(const Settings& settings, Games& games) {
  Fresh server(settings, {"--verify-threads", "1"});
  Honest honest(server.port(), games.honest);
  const int fd = testing::Connect(server.port());
  testing::SendAll(fd,
                   "POST /api/games HTTP/1.1\r\nHost: attack\r\nContent-Type: text/plain\r\n"
                   "Content-Length: 1073741824\r\n\r\n");
  const Answer answer = Await(fd, 5s);
  // What the server takes of the body after its answer: it should have
  // closed the connection, so sending soon fails.
  std::size_t taken = 0;
  const std::string chunk(65536, 'k');
  const Clock::time_point began = Clock::now();
  while (Clock::now() - began < 2s) {
    const ssize_t sent = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EAGAIN) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    if (sent <= 0) break;
    taken += static_cast<std::size_t>(sent);
  }
  ::close(fd);
  Line line{"1",
            "body size",
            server.Options(),
            "POST /api/games with Content-Length: 1073741824, header only (0 bytes of body)",
            Describe(answer) + ", before any byte of the body was sent; after it the socket took " +
                std::to_string(taken / 1024) + " KiB more (kernel buffers) before it was reset",
            "",
            answer.reply.status == 413,
            ""};
  line.honest = honest.Stop();
  line.served = honest.Served();
  Print(line);
}

// 2. A header over --header-limit.
void HugeHeader(const Settings& settings, Games& games) {
  Fresh server(settings, {"--verify-threads", "1", "--header-limit", "1024"});
  Honest honest(server.port(), games.honest);
  const Answer answer =
      Ask(server.port(),
          testing::Get("/api/tables/mellan", "X-Fill: " + std::string(2048, 'a') + "\r\n"));
  Line line{"2",
            "header size",
            server.Options(),
            "GET /api/tables/mellan with a 2 KiB header line (limit 1024 bytes)",
            Describe(answer),
            "",
            answer.reply.status == 431,
            ""};
  line.honest = honest.Stop();
  line.served = honest.Served();
  Print(line);
}

// 3. Slowloris: many connections, each sending one byte of a request a
// second and never its end.
void Slowloris(const Settings& settings, Games& games, bool whole_cap) {
  std::vector<std::string> options = {"--verify-threads", "1", "--request-time", "5"};
  if (whole_cap) options.insert(options.end(), {"--connections-per-address", "2000"});
  Fresh server(settings, options);
  Honest honest(server.port(), games.honest);
  const std::string request = "GET /api/tables/mellan HTTP/1.1\r\nHost: slow\r\nX-Slow: ";
  struct Slow {
    int fd = -1;
    Clock::time_point opened;
    double closed_after = -1;  // seconds
    std::size_t sent = 0;
    int status = 0;
  };
  std::vector<Slow> slow(static_cast<std::size_t>(settings.slow));
  int failed = 0;
  for (Slow& one : slow) {
    one.fd = testing::Connect(server.port());
    one.opened = Clock::now();
    if (one.fd < 0) ++failed;
  }
  const Clock::time_point began = Clock::now();
  const auto run = whole_cap ? 9s : 8s;
  Clock::time_point next_byte = began;
  while (Clock::now() - began < run) {
    if (Clock::now() >= next_byte) {
      for (Slow& one : slow)
        if (one.fd >= 0 && one.closed_after < 0) {
          const char byte = request[one.sent % request.size()];
          if (::send(one.fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++one.sent;
        }
      next_byte += 1s;
    }
    std::vector<pollfd> polls;
    std::vector<Slow*> of;
    for (Slow& one : slow)
      if (one.fd >= 0 && one.closed_after < 0) {
        polls.push_back({one.fd, POLLIN, 0});
        of.push_back(&one);
      }
    if (polls.empty()) break;
    if (::poll(polls.data(), polls.size(), 50) <= 0) continue;
    for (std::size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(polls[i].fd, buffer, sizeof buffer, 0);
      if (got > 0) {
        if (of[i]->status == 0 && got > 12 && std::string(buffer, 9) == "HTTP/1.1 ")
          of[i]->status = std::atoi(buffer + 9);
        continue;
      }
      of[i]->closed_after = std::chrono::duration<double>(Clock::now() - of[i]->opened).count();
    }
  }
  int closed_at_once = 0;
  int closed_later = 0;
  int still_open = 0;
  double first = 1e9;
  double last = 0;
  std::map<int, int> statuses;
  for (Slow& one : slow) {
    if (one.fd < 0) continue;
    if (one.closed_after < 0) {
      ++still_open;
    } else if (one.closed_after < 1) {
      ++closed_at_once;
    } else {
      ++closed_later;
      first = std::min(first, one.closed_after);
      last = std::max(last, one.closed_after);
    }
    if (one.status != 0) ++statuses[one.status];
    ::close(one.fd);
  }
  std::string answered = std::to_string(closed_at_once) + " closed at once (within 1 s), " +
                         std::to_string(closed_later) + " closed later";
  if (closed_later > 0)
    answered += " at " + Format("%.1f", first) + "-" + Format("%.1f s", last) + " after opening";
  answered += ", " + std::to_string(still_open) + " still open after " +
              Format("%.0f s", std::chrono::duration<double>(run).count());
  if (failed > 0) answered += ", " + std::to_string(failed) + " not connected";
  for (const auto& [status, count] : statuses)
    answered += "; answered " + std::to_string(status) + " x" + std::to_string(count);
  const bool held = whole_cap ? closed_later + closed_at_once == settings.slow - failed &&
                                    first >= 4.5 && last <= 6.5
                              : closed_at_once == settings.slow - failed - 32 && closed_later == 32;
  Line line{whole_cap ? "3a" : "3b",
            whole_cap ? "slowloris: the whole-request time limit"
                      : "slowloris: the per-address connection cap",
            server.Options(),
            std::to_string(settings.slow) +
                " connections from 127.0.0.1, each sending a byte of a request a second",
            answered,
            "",
            held,
            ""};
  line.honest = honest.Stop();
  line.served = honest.Served();
  Print(line);
}

// 4. One connection over --connections-per-address from one address.
void PerAddress(const Settings& settings, Games& games) {
  Fresh server(settings, {"--verify-threads", "1"});
  Honest honest(server.port(), games.honest);
  std::vector<int> held;
  for (int i = 0; i < 32; ++i) {
    const int fd = testing::Connect(server.port());
    // Each served once and kept alive, so that the server holds all 32.
    testing::SendAll(fd, testing::Get("/healthz"));
    Await(fd, 5s);
    held.push_back(fd);
  }
  const int fd = testing::Connect(server.port());
  testing::SendAll(fd, testing::Get("/healthz"));
  const Answer answer = Await(fd, 5s);
  ::close(fd);
  // And once one of the 32 is closed, a new one is served again.
  ::close(held.back());
  held.pop_back();
  std::this_thread::sleep_for(100ms);
  const Answer after = Ask(server.port(), testing::Get("/healthz"), 5s);
  for (const int open : held) ::close(open);
  Line line{"4",
            "connections per address",
            server.Options(),
            "32 kept-alive connections from 127.0.0.1, then a 33rd asking GET /healthz",
            "the 33rd: " + Describe(answer) +
                "; after one of the 32 closed, a new one: " + Describe(after),
            "",
            answer.reply.status == 0 && answer.closed && after.reply.status == 200,
            ""};
  line.honest = honest.Stop();
  line.served = honest.Served();
  Print(line);
}

// 5. A flood of submissions from one address over its token bucket.
void Flood(const Settings& settings, Games& games) {
  Fresh server(settings, {"--verify-threads", "2", "--submit-rate", "1", "--submit-burst", "5"});
  Honest honest(server.port(), games.honest);
  std::map<int, int> statuses;
  std::map<std::string, int> retries;
  const Clock::time_point began = Clock::now();
  const int sent = 40;
  for (int i = 0; i < sent; ++i) {
    const Answer answer = Ask(server.port(), testing::Post("/api/games?name=Flood", games.Next()));
    ++statuses[answer.reply.status];
    const std::string retry = answer.reply.Header("retry-after");
    if (!retry.empty()) ++retries[retry];
  }
  const double seconds = MsSince(began) / 1000;
  std::string answered;
  for (const auto& [status, count] : statuses)
    answered +=
        (answered.empty() ? "" : ", ") + std::to_string(status) + " x" + std::to_string(count);
  for (const auto& [retry, count] : retries)
    answered += "; Retry-After: " + retry + " x" + std::to_string(count);
  const int through = statuses[201] + statuses[200];
  Line line{"5",
            "submissions per address",
            server.Options(),
            std::to_string(sent) + " verified games from 127.0.0.1 one after another in " +
                Format("%.2f s", seconds),
            answered + " (" + std::to_string(through) + " got through)",
            "",
            statuses[429] > 0 && through <= 5 + static_cast<int>(seconds) + 1,
            ""};
  line.honest = honest.Stop();
  line.served = honest.Served();
  Print(line);
}

// 6. The verification queue full: many long games at once from many
// clients behind a trusted proxy.
void QueueFull(const Settings& settings, Games& games) {
  Fresh server(settings,
               {"--verify-threads", "1", "--verify-queue", "2", "--trust-proxy", "127.0.0.1"});
  Honest honest(server.port(), games.honest);
  const int clients = 30;
  std::vector<Answer> answers(clients);
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    const std::string game = games.bench[static_cast<std::size_t>(i % 10)];  // the longest
    threads.emplace_back([&, i, game] {
      answers[static_cast<std::size_t>(i)] =
          Ask(server.port(),
              "POST /api/games?name=Queue HTTP/1.1\r\nHost: attack\r\nX-Forwarded-For: 10.0.0." +
                  std::to_string(i + 1) + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                  std::to_string(game.size()) + "\r\n\r\n" + game);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::map<std::string, int> seen;
  std::vector<double> busy_ms;
  for (const Answer& answer : answers) {
    std::string what = std::to_string(answer.reply.status);
    if (!answer.reply.Header("retry-after").empty())
      what += " Retry-After: " + answer.reply.Header("retry-after");
    ++seen[what];
    if (answer.reply.status == 503) busy_ms.push_back(answer.ms);
  }
  std::string answered;
  for (const auto& [what, count] : seen)
    answered += (answered.empty() ? "" : ", ") + what + " x" + std::to_string(count);
  if (!busy_ms.empty())
    answered += "; the 503s in at most " + Ms(*std::max_element(busy_ms.begin(), busy_ms.end()));
  Line line{"6",
            "verification queue",
            server.Options(),
            std::to_string(clients) + " games of up to " + Frames(games.bench.front()) +
                " at once, each X-Forwarded-For: its own 10.0.0.N",
            answered,
            "",
            seen["503 Retry-After: 2"] > 0,
            ""};
  line.served = honest.Served();
  line.honest = honest.Stop() + " (its games share the one queue)";
  Print(line);
}

char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// 7. A worker killed while it verifies.
void KilledWorker(const Settings& settings, Games& games) {
  Fresh server(settings, {"--verify-threads", "1"});
  Honest honest(server.port(), games.honest);
  std::this_thread::sleep_for(300ms);
  const std::string& game = games.bench.front();
  std::string answered;
  bool held = false;
  for (int attempt = 1; attempt <= 5 && !held; ++attempt) {
    const std::vector<pid_t> workers = testing::ChildrenOf(server.process().pid());
    if (workers.empty()) {
      answered += "no worker found; ";
      break;
    }
    const int fd = testing::Connect(server.port());
    testing::SendAll(fd, testing::Post("/api/games?name=Killed", game));
    // The worker at work (running, not waiting for a job), then killed.
    const Clock::time_point began = Clock::now();
    pid_t victim = 0;
    while (victim == 0 && Clock::now() - began < 2s)
      for (const pid_t worker : workers)
        if (StateOf(worker) == 'R') victim = worker;
    if (victim != 0) ::kill(victim, SIGKILL);
    const Answer answer = Await(fd, 20s);
    ::close(fd);
    answered += "attempt " + std::to_string(attempt) + ": worker " + std::to_string(victim) +
                (victim != 0 ? " killed at work " : " never seen at work ") +
                Format("%.1f ms", MsSince(began)) + " after the send, answered " +
                Describe(answer) + "; ";
    if (answer.reply.status != 503) continue;
    held = answer.reply.Header("retry-after") == "1";
    // The next submission, to the worker started in its place.
    const Answer next = Ask(server.port(), testing::Post("/api/games?name=Killed", game));
    const std::vector<pid_t> now = testing::ChildrenOf(server.process().pid());
    answered += "the same game sent again: " + Describe(next) + " by worker " +
                (now.empty() ? std::string("?") : std::to_string(now.front()));
    held = held && next.reply.status == 201;
  }
  Line line{"7",
            "a killed worker",
            server.Options(),
            "SIGKILL to the worker while it verifies a game of " + Frames(game),
            answered,
            "",
            held,
            ""};
  line.honest = honest.Stop();
  line.served = honest.Served();
  Print(line);
}

// 8. Games the table refuses: too long, cut, changed.
void BadGames(const Settings& settings, Games& games) {
  const std::string cut = ormen::testing::ReadWholeFile(settings.replays / "mellan-cut.txt");
  std::string changed =
      ormen::testing::ReadWholeFile(settings.replays / "latt-stages-1-to-4-wall.txt");
  // The longest game the table takes: above the changed game and the honest
  // client's, below the longest of the bot's.
  long longest = FramesOf(changed);
  for (const std::string& game : games.honest) longest = std::max(longest, FramesOf(game));
  Fresh server(settings, {"--verify-threads", "1", "--longest-game", std::to_string(longest + 1)});
  Honest honest(server.port(), games.honest);
  const std::size_t at = changed.find("score 175\n");
  if (at != std::string::npos) changed.replace(at, 10, "score 975\n");
  struct Case {
    std::string what;
    std::string game;
  };
  const std::vector<Case> cases = {
      {"a game of " + Frames(games.bench.front()) + " (limit " + std::to_string(longest + 1) + ")",
       games.bench.front()},
      {"a cut game (mellan-cut.txt)", cut},
      {"a changed game (latt-stages-1-to-4-wall.txt, score 175 made 975)", changed}};
  std::string answered;
  bool held = true;
  for (const Case& one : cases) {
    const Answer answer = Ask(server.port(), testing::Post("/api/games?name=Bad", one.game));
    answered += "\n     " + one.what + ": " + Describe(answer) + " " + Shorten(answer.reply.body);
    held = held && answer.reply.status == 422;
  }
  Line line{"8",
            "games that do not verify",
            server.Options(),
            "three games the table must refuse",
            answered,
            "",
            held,
            ""};
  line.honest = honest.Stop();
  line.served = honest.Served();
  Print(line);
}

// True when the entry's name holds only what the game's name rules let
// through: letters, å ä ö and blanks.
bool PlainName(const std::string& body) {
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) return false;
  const nlohmann::json& row = json.contains("entry") ? json["entry"] : json;
  if (!row.contains("name") || !row["name"].is_string()) return false;
  std::string name = row["name"].get<std::string>();
  for (const char* letter : {"å", "ä", "ö", "Å", "Ä", "Ö"})
    for (std::size_t at = name.find(letter); at != std::string::npos; at = name.find(letter))
      name.replace(at, 2, "a");
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// 9. Names with markup, control bytes and SQL.
void Names(const Settings& settings, Games& games) {
  Fresh server(settings, {"--verify-threads", "1", "--submit-burst", "100"});
  Honest honest(server.port(), games.honest);
  struct Case {
    std::string shown;
    std::string query;
  };
  const std::vector<Case> cases = {
      {"<script>alert(1)</script>", "%3Cscript%3Ealert(1)%3C%2Fscript%3E"},
      {"Bo\\x00b\\x07\\x1b[31m", "Bo%00b%07%1B%5B31m"},
      {"Bo\\x07b\\x1b[31m", "Bo%07b%1B%5B31m"},
      {"x'); DROP TABLE entries;--", "x%27)%3B%20DROP%20TABLE%20entries%3B--"},
      {"åsa öberg (UTF-8)", "%C3%A5sa%20%C3%B6berg"},
      {"seventeen letters", "abcdefghijklmnopq"},
      {"\\xff\\xfe (not UTF-8)", "%FF%FE"}};
  std::string answered;
  bool held = true;
  for (const Case& one : cases) {
    const Answer answer =
        Ask(server.port(), testing::Post("/api/games?name=" + one.query, games.Next()));
    answered += "\n     " + one.shown + ": " + Describe(answer);
    const auto json = nlohmann::json::parse(answer.reply.body, nullptr, false);
    if ((answer.reply.status == 201 || answer.reply.status == 200) && json.contains("id")) {
      const Answer entry = Ask(
          server.port(),
          testing::Get("/api/games/" + std::to_string(json["id"].get<std::int64_t>()) + "/entry"));
      answered += ", entry " + Shorten(entry.reply.body, 200);
      held = held && PlainName(entry.reply.body);
    } else {
      answered += " " + Shorten(answer.reply.body);
      held = held && (answer.reply.status == 400 || answer.reply.status == 422);
    }
  }
  Line line{"9",
            "player names",
            server.Options(),
            "?name= with markup, control bytes, SQL",
            answered,
            "",
            held,
            ""};
  line.honest = honest.Stop();
  line.served = honest.Served();
  Print(line);
}

// 10. Paths out of the page's folder.
void Traversal(const Settings& settings, Games& games) {
  Fresh server(settings, {"--verify-threads", "1"});
  Honest honest(server.port(), games.honest);
  const std::vector<std::string> paths = {"/../../etc/passwd",
                                          "/%2e%2e/%2e%2e/etc/passwd",
                                          "/..%2f..%2f..%2fetc%2fpasswd",
                                          "/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
                                          "/index.html/../../../etc/passwd",
                                          "/..\\..\\etc\\passwd",
                                          "/%252e%252e/etc/passwd",
                                          "/%00/etc/passwd",
                                          "//etc/passwd",
                                          "/api/../../etc/passwd"};
  std::string answered;
  bool held = true;
  for (const std::string& path : paths) {
    const Answer answer = Ask(server.port(), testing::Get(path));
    answered += "\n     " + path + ": " + Describe(answer);
    const bool leaked = answer.reply.body.find("root:") != std::string::npos;
    if (leaked) answered += " THE FILE CAME BACK";
    held = held && !leaked && answer.reply.status >= 400 && answer.reply.status < 500;
  }
  Line line{"10",
            "paths out of the page",
            server.Options(),
            "GET of /etc/passwd by ten paths",
            answered,
            "",
            held,
            ""};
  line.honest = honest.Stop();
  line.served = honest.Served();
  Print(line);
}

// 11. SIGTERM with submissions in flight.
// The connections the server holds, by its /metrics (this one counted).
int HeldConnections(unsigned short port) {
  const Answer metrics = Ask(port, testing::Get("/metrics"), 5s, kHonestAddress);
  const std::string name = "\normen_http_connections ";
  const std::size_t at = metrics.reply.body.find(name);
  return at == std::string::npos ? -1 : std::atoi(metrics.reply.body.c_str() + at + name.size());
}

// `settle` 0: SIGTERM as soon as the last request is sent; -1: once the
// server holds every connection; -2: at once, the requests sent on
// connections the server had answered before; else that long after.
void Terminate(const Settings& settings, Games& games, std::chrono::milliseconds settle) {
  Fresh server(settings, {"--verify-threads", "2", "--submit-burst", "100"});
  const int clients = 20;
  std::vector<Answer> answers(clients);
  std::atomic<int> sent{0};
  std::atomic<int> ready{0};
  const bool kept_alive = settle.count() == -2;
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    const std::string game = games.Next();
    threads.emplace_back([&, i, game] {
      const int fd = testing::Connect(server.port());
      if (fd < 0) {
        ++sent;
        return;
      }
      // Kept alive after an answer first, so that the server holds it.
      if (kept_alive) {
        testing::SendAll(fd, testing::Get("/healthz"));
        Await(fd, 5s);
        ++ready;
        while (ready < clients) std::this_thread::yield();
      }
      testing::SendAll(fd, testing::Post("/api/games?name=Term", game));
      ++sent;
      answers[static_cast<std::size_t>(i)] = Await(fd, 30s);
      ::close(fd);
    });
  }
  while (sent < clients) std::this_thread::yield();
  int held_before = 0;
  if (settle.count() == -1) {
    const Clock::time_point waited = Clock::now();
    while (held_before < clients + 1 && Clock::now() - waited < 5s)
      held_before = HeldConnections(server.port());
  } else {
    std::this_thread::sleep_for(settle);
  }
  const Clock::time_point began = Clock::now();
  ::kill(server.process().pid(), SIGTERM);
  for (std::thread& thread : threads) thread.join();
  const int status = server.process().Wait();
  const double seconds = MsSince(began) / 1000;
  std::map<int, int> statuses;
  int lost = 0;
  double lost_by = 0;
  for (const Answer& answer : answers) {
    ++statuses[answer.reply.status];
    if (answer.reply.status == 0 && answer.closed) {
      ++lost;
      lost_by = std::max(lost_by, answer.ms);
    }
  }
  std::string answered;
  for (const auto& [code, count] : statuses)
    answered += (answered.empty() ? "" : ", ") +
                (code == 0 ? std::string("no answer") : std::to_string(code)) + " x" +
                std::to_string(count);
  const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  answered += "; the server ended " + Format("%.2f s", seconds) + " after SIGTERM, " +
              (clean               ? std::string("exit status 0")
               : WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                   : "killed by signal " + std::to_string(WTERMSIG(status)));
  if (lost > 0)
    answered += "; " + std::to_string(lost) + " closed with no byte within " + Ms(lost_by) +
                " of being sent" +
                (settle.count() == 0 ? " (not yet accepted when the listener closed)" : "");
  std::string when = " " + std::to_string(settle.count()) + " ms later";
  std::string number = "11c";
  if (settle.count() == 0) {
    when = " at once";
    number = "11a";
  } else if (settle.count() == -1) {
    when = " once the server held all " + std::to_string(held_before - 1);
    number = "11b";
  } else if (kept_alive) {
    when = " at once, each on a connection kept alive after a first answer";
    number = "11d";
  }
  Line line{number, settle.count() == 0 ? "SIGTERM (the listener's queue)" : "SIGTERM",
            server.Options(),
            std::to_string(clients) + " submissions sent whole, then SIGTERM" + when, answered, "",
            // At once, the connections the server has not yet taken are
            // refused with the listener: what it holds is answered.
            clean && (settle.count() == 0 || statuses[0] == 0), ""};
  Print(line);
}

int Main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "defences: %s needs a value\n", option.c_str());
      return 2;
    }
    const char* value = argv[++i];
    if (option == "--games") {
      settings.games = value;
    } else if (option == "--server") {
      settings.server = value;
    } else if (option == "--server-files") {
      settings.server_files = std::atol(value);
    } else if (option == "--slow") {
      settings.slow = std::max(1, std::atoi(value));
    } else {
      std::fprintf(stderr, "defences: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  // The slow connections and the server's side of them (it inherits this).
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);

  Games games;
  games.bench = testing::BenchGames(settings.games, 200);
  if (games.bench.size() < 60) {
    std::fprintf(stderr, "defences: %zu games in %s, 60 wanted\n", games.bench.size(),
                 settings.games.c_str());
    return 1;
  }
  auto frames = [](const std::string& game) {
    const ReplayReading reading = ReadReplay(game);
    return reading.ok ? reading.replay.frames : 0;
  };
  std::stable_sort(
      games.bench.begin(), games.bench.end(),
      [&](const std::string& a, const std::string& b) { return frames(a) > frames(b); });
  // The honest client's games: short ones from the end.
  games.honest.assign(games.bench.end() - 10, games.bench.end());
  games.bench.resize(games.bench.size() - 10);
  games.used = 10;  // the ten longest kept for the attacks that want long games

  std::printf(
      "ormen-server's defences, %s; honest client from %s (GET /api/tables/mellan every "
      "250 ms, a verified game every second)\n\n",
      settings.server.c_str(), kHonestAddress);
  HugeBody(settings, games);
  HugeHeader(settings, games);
  Slowloris(settings, games, true);
  Slowloris(settings, games, false);
  PerAddress(settings, games);
  Flood(settings, games);
  QueueFull(settings, games);
  KilledWorker(settings, games);
  BadGames(settings, games);
  Names(settings, games);
  Traversal(settings, games);
  Terminate(settings, games, 0ms);
  Terminate(settings, games, -1ms);
  Terminate(settings, games, 50ms);
  Terminate(settings, games, -2ms);

  std::printf("\n%-4s %-42s %-6s %s\n", "", "defence", "held", "honest client served");
  for (const Line& line : lines)
    std::printf("%-4s %-42s %-6s %s\n", line.number.c_str(), line.defence.c_str(),
                line.held ? "yes" : "NO", line.honest.empty() ? "-" : line.served.c_str());
  return 0;
}

}  // namespace
}  // namespace ormen::world

int main(int argc, char** argv) { return ormen::world::Main(argc, argv); }
