// What the tests of the server's HTTP front share: a server of the build's
// own parts running on a free loopback port in this process, a plain
// socket client that sends exactly the bytes a test gives, and a small
// in-memory store that lets the API's handlers answer (for the front's
// mechanics only: the stores' own behaviour is tested on the real stores).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "server/router.h"
#include "server/world_store.h"

namespace ormen::world::testing {

// Keeps games in a vector behind one mutex and drives an HTTP server over raw loopback sockets. A
// test gives a Router to RunningServer, which listens before its thread starts, so port() can go
// straight to Connect or Exchange. Request text built by Get or Post leaves through SendAll; the
// answer comes back through ReadReply, which gathers pieces with ReadFor until the header and
// Content-Length are satisfied, then has ParseReply split them. A Reply with status 0 stands for
// no usable answer at any of these steps.
class MemoryStore : public WorldStore {
 public:
  AddResult Add(const NewEntry& entry) override {
    std::lock_guard lock(mutex_);
    AddResult result;
    // A hash already kept adds nothing and leaves the version alone: the first entry comes back
    // with its present rank, whatever name or score the new one carries.
    for (const Stored& kept : entries_)
      if (kept.hash == entry.game_hash) {
        result.entry = kept.entry;
        result.rank = RankLocked(kept.entry);
        return result;
      }
    // Ids are position plus one, and entries are never erased, so Find, ReplayOf and SetHidden can
    // index with id - 1.
    Entry made{static_cast<std::int64_t>(entries_.size()) + 1,
               entry.difficulty,
               entry.name,
               entry.score,
               entry.stage,
               entry.frames,
               entry.language,
               "2027-01-03T00:00:00Z",
               false};
    entries_.push_back({made, entry.game_hash, entry.replay});
    ++versions_[entry.difficulty];
    result.entry = made;
    result.created = true;
    result.rank = RankLocked(made);
    return result;
  }
  std::vector<Entry> Table(std::int16_t difficulty, int limit, int offset,
                           StoreStatus& status) override {
    std::lock_guard lock(mutex_);
    status = StoreStatus::kOk;
    std::vector<Entry> table;
    for (const Stored& kept : entries_)
      if (kept.entry.difficulty == difficulty && !kept.entry.hidden) table.push_back(kept.entry);
    // Stable, so equal scores stay in order of id, the same tie rule RankLocked counts by.
    std::stable_sort(table.begin(), table.end(),
                     [](const Entry& a, const Entry& b) { return a.score > b.score; });
    std::vector<Entry> page;
    // An offset past the end gives an empty page; with 5 entries, limit 2 and offset 4 give just
    // the last one.
    for (int i = offset; i < static_cast<int>(table.size()) && i < offset + limit; ++i)
      page.push_back(table[static_cast<std::size_t>(i)]);
    return page;
  }
  std::optional<std::int64_t> TableVersion(std::int16_t difficulty) override {
    std::lock_guard lock(mutex_);
    // A difficulty not seen before starts at version 0 here, so this store always has a value to
    // return.
    return versions_[difficulty];
  }
  std::optional<Entry> Find(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    if (id < 1 || id > static_cast<std::int64_t>(entries_.size())) return std::nullopt;
    return entries_[static_cast<std::size_t>(id - 1)].entry;
  }
  std::optional<std::string> ReplayOf(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    if (id < 1 || id > static_cast<std::int64_t>(entries_.size())) return std::nullopt;
    return entries_[static_cast<std::size_t>(id - 1)].replay;
  }
  std::int64_t RankOf(const Entry& entry) override {
    std::lock_guard lock(mutex_);
    return RankLocked(entry);
  }
  bool SetHidden(std::int64_t id, bool hidden) override {
    std::lock_guard lock(mutex_);
    if (id < 1 || id > static_cast<std::int64_t>(entries_.size())) return false;
    Entry& entry = entries_[static_cast<std::size_t>(id - 1)].entry;
    entry.hidden = hidden;
    // Counts up even when the flag already had this value.
    ++versions_[entry.difficulty];
    return true;
  }
  // Hidden entries are visited too. The mutex is held throughout and is not recursive, so visit
  // must not call back into this store.
  bool ForEach(const std::function<void(const Entry&, const std::string&)>& visit) override {
    std::lock_guard lock(mutex_);
    for (const Stored& kept : entries_) visit(kept.entry, kept.replay);
    return true;
  }

 private:
  struct Stored {
    Entry entry;
    std::string hash;
    std::string replay;
  };
  // The caller holds mutex_. The rank is one more than the visible entries of the same difficulty
  // that are ahead: with scores 300, 500, 300 for ids 1, 2, 3, id 3 has ids 2 and 1 ahead and
  // ranks 3. A hidden entry has rank 0.
  std::int64_t RankLocked(const Entry& entry) const {
    if (entry.hidden) return 0;
    std::int64_t rank = 1;
    for (const Stored& kept : entries_)
      if (kept.entry.difficulty == entry.difficulty && !kept.entry.hidden &&
          (kept.entry.score > entry.score ||
           (kept.entry.score == entry.score && kept.entry.id < entry.id)))
        ++rank;
    return rank;
  }
  std::mutex mutex_;
  std::vector<Stored> entries_;
  std::map<std::int16_t, std::int64_t> versions_;
};

// The server on its own threads for as long as the object lives.
class RunningServer {
 public:
  RunningServer(const Router& router, HttpLimits limits, Metrics* metrics = nullptr)
      : server_(router, std::move(limits), metrics) {
    std::string error;
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    listening_ = server_.Listen("127.0.0.1:0", error);
    if (listening_) thread_ = std::thread([this] { server_.Run(); });
  }
  ~RunningServer() {
    // Stop comes before join, which waits for Run to return. When Listen failed there is no thread
    // to join.
    server_.Stop();
    if (thread_.joinable()) thread_.join();
  }
  bool listening() const { return listening_; }
  unsigned short port() const { return server_.Port(); }

 private:
  HttpServer server_;
  bool listening_ = false;
  std::thread thread_;
};

// Returns a connected socket the caller must close, or -1. Close-on-exec keeps a program started
// meanwhile from inheriting the socket and holding the connection open.
inline int Connect(unsigned short port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline bool SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, writing to a
    // connection the server has closed would raise SIGPIPE and end the test process.
    const ssize_t done = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (done <= 0) return false;
    sent += static_cast<std::size_t>(done);
  }
  return true;
}

// What a connection reads within `wait`: "" once closed with nothing more,
// the bytes so far otherwise. `closed` tells whether the server closed it.
inline std::string ReadFor(int fd, std::chrono::milliseconds wait, bool& closed,
                           std::size_t enough = std::string::npos) {
  std::string bytes;
  closed = false;
  const auto end = std::chrono::steady_clock::now() + wait;
  // `enough` is a point to stop at, not a cap: one recv can bring up to 65536 bytes, and all of
  // them are kept.
  while (bytes.size() < enough) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd poll_fd{fd, POLLIN, 0};
    if (::poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[65536];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // An orderly end (0) and an error such as a reset (negative) both count as closed; a timeout
    // leaves `closed` false.
    if (got <= 0) {
      closed = true;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  bool closed = false;  // the server closed the connection after it

  // The name must be given in lower case. A missing header and an empty one look the same.
  std::string Header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

// Parses the first answer in `bytes` (its body by Content-Length).
inline Reply ParseReply(const std::string& bytes) {
  Reply reply;
  const std::size_t end = bytes.find("\r\n\r\n");
  if (bytes.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
  // The status follows the 9 characters of "HTTP/1.1 "; atoi stops at the space after it, so
  // "HTTP/1.1 404 Not Found" gives 404.
  reply.status = std::atoi(bytes.c_str() + 9);
  std::istringstream lines(bytes.substr(0, end));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    reply.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  const auto length = reply.headers.find("content-length");
  const std::size_t size = length == reply.headers.end() ? 0 : std::stoul(length->second);
  // substr stops at the end of the bytes, so a body cut short comes back shorter than its
  // Content-Length, and bytes after the body are left out.
  reply.body = bytes.substr(end + 4, size);
  return reply;
}

// Reads one whole answer from `fd` (its header, then its Content-Length).
inline Reply ReadReply(int fd, std::chrono::milliseconds wait = std::chrono::seconds(20)) {
  std::string bytes;
  bool closed = false;
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const std::size_t header_end = bytes.find("\r\n\r\n");
    if (header_end != std::string::npos) {
      Reply reply = ParseReply(bytes);
      const auto length = reply.headers.find("content-length");
      const std::size_t size = length == reply.headers.end() ? 0 : std::stoul(length->second);
      // With the blank line found at 116 and a Content-Length of 30, the answer is whole at 116 +
      // 4 + 30 = 150 bytes. Checking this before `closed` and the time left means an answer
      // completed by the last read is still returned.
      if (bytes.size() >= header_end + 4 + size) return reply;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || closed) return ParseReply(bytes);
    // Asking for 1 byte returns as soon as anything arrives, so a connection the server keeps open
    // does not use up the whole wait.
    std::string more = ReadFor(fd, left, closed, 1);
    bytes += more;
  }
}

// Sends `bytes` on a new connection and reads the answer.
inline Reply Exchange(unsigned short port, const std::string& bytes) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  // A send that fails part way does not end the exchange, since the server may have answered
  // before taking all the bytes.
  SendAll(fd, bytes);
  Reply reply = ReadReply(fd);
  ::close(fd);
  return reply;
}

// `extra` is whole header lines, each with its own "\r\n"; the last "\r\n" here is the blank line
// that ends the header.
inline std::string Get(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: test\r\n" + extra + "\r\n";
}

// The target is sent as given, so the caller encodes it. The length is counted from the body,
// which may hold any bytes.
inline std::string Post(const std::string& target, const std::string& body,
                        const std::string& type = "text/plain") {
  return "POST " + target + " HTTP/1.1\r\nHost: test\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace ormen::world::testing
