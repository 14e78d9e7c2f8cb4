// The HTTP front over a real loopback connection: the limits on what a
// request may be and how slowly it may come, the connections an address may
// hold, the submissions' token buckets, the routes' refusals, the page's
// files kept inside their folder, the tables' ETags.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "programs/server_service.h"
#include "server/api.h"
#include "server/http_exchange.h"
#include "server/static_files.h"
#include "server/verify.h"
#include "tests/server/http_test_support.h"
#include "tests/server/replay_fixture.h"

namespace ormen::world {
namespace {

using namespace std::chrono_literals;
using testing::Connect;
using testing::Exchange;
using testing::Get;
using testing::Post;
using testing::Reply;

// A router with the API over an in-memory store and the game's own check.
struct Api {
  // The default rate and burst of 1000 keep the token buckets out of the way of tests that send a
  // few submissions. A test about the buckets passes small numbers instead, such as Api(0.01, 3).
  explicit Api(double rate = 1000, double burst = 1000) : buckets(rate, burst) {
    services->store = &store;
    // The check runs on the calling thread and done is called before this returns, so a submission
    // is answered without a worker or another process to wait for.
    services->verify = [](std::string body, std::function<void(VerifyOutcome)> done) {
      VerifyOutcome outcome;
      outcome.verdict = VerifySubmission(body, VerifyLimits{});
      done(std::move(outcome));
    };
    services->name_rule = NameForTable;
    AddApiRoutes(router, services);
    AddOperatorRoutes(router, &metrics);
  }
  // The order of these members matters. The router takes the addresses of metrics and buckets, so
  // both stand before it and outlive it, and services keeps the address of store. For the same
  // reason a test declares its Api before its server, which is then destroyed first.
  testing::MemoryStore store;
  Metrics metrics;
  TokenBuckets buckets;
  Router router{&metrics, &buckets};
  std::shared_ptr<ApiServices> services = std::make_shared<ApiServices>();
};

// Times short enough for a test to wait out. Limits not set here, such as those on header size and
// connections, keep the defaults of HttpLimits, and some tests below rest on them.
HttpLimits QuickLimits() {
  HttpLimits limits;
  limits.threads = 4;
  limits.request_time = 2s;
  limits.idle_time = 5s;
  limits.stop_time = 2s;
  return limits;
}

std::string Fixture(const std::string& name) { return testing::ReplayFixture(name); }

TEST(ServerHttpTest, ADeclaredBodyOverTheLimitIsRefusedBeforeItIsSent) {
  Api api;
  testing::RunningServer server(api.router, QuickLimits());
  ASSERT_TRUE(server.listening());
  const int fd = Connect(server.port());
  ASSERT_GE(fd, 0);
  // A gibibyte declared, not a byte of it sent: the answer comes anyway.
  ASSERT_TRUE(testing::SendAll(fd,
                               "POST /api/games HTTP/1.1\r\nHost: test\r\n"
                               "Content-Type: text/plain\r\nContent-Length: 1073741824\r\n\r\n"));
  const Reply reply = testing::ReadReply(fd, 5s);
  ::close(fd);
  // The connection has to close with the refusal: were it kept alive, body bytes arriving later
  // would be read as the start of the next request.
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(reply.Header("connection"), "close");
}

TEST(ServerHttpTest, TheBodyOfARefusedRequestIsNotReadOnAndOn) {
  Api api;
  testing::RunningServer server(api.router, QuickLimits());
  const int fd = Connect(server.port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(testing::SendAll(fd,
                               "POST /api/games HTTP/1.1\r\nHost: test\r\n"
                               "Content-Type: text/plain\r\nContent-Length: 1073741824\r\n\r\n"));
  EXPECT_EQ(testing::ReadReply(fd, 5s).status, 413);
  // The declared body sent on regardless: after its answer the server
  // drops a little of it, then closes, so the sending fails long before a
  // gibibyte (what the kernels buffer is a few MiB). A send the server
  // neither takes nor refuses fails by its timeout.
  const timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  // A gibibyte is 16384 of these chunks. The loop ends at the first chunk that fails, and sent
  // counts just the chunks handed over whole.
  const std::string chunk(64 * 1024, 'k');
  std::size_t sent = 0;
  while (sent < (std::size_t{1} << 30) && testing::SendAll(fd, chunk)) sent += chunk.size();
  ::close(fd);
  // 64 MiB is 1024 chunks, well above what socket buffers hold and well below the declared
  // gibibyte, so the bound does not hang on the kernel's buffer sizes.
  EXPECT_LT(sent, std::size_t{64} << 20);
}

TEST(ServerHttpTest, AChunkedBodyOverTheLimitIsRefused) {
  Api api;
  HttpLimits limits = QuickLimits();
  // The body of 2000 bytes is over this limit, yet a chunked request declares no total length, so
  // the excess can show only from the chunks themselves.
  limits.body_bytes = 1024;
  testing::RunningServer server(api.router, limits);
  std::string chunk(2000, 'x');
  char size[16];
  // Chunk sizes are written in hexadecimal: 2000 becomes "7d0".
  std::snprintf(size, sizeof size, "%zx", chunk.size());
  const Reply reply = Exchange(server.port(),
                               "POST /api/games HTTP/1.1\r\nHost: test\r\n"
                               "Content-Type: text/plain\r\n"
                               "Transfer-Encoding: chunked\r\n\r\n" +
                                   std::string(size) + "\r\n" + chunk + "\r\n0\r\n\r\n");
  EXPECT_EQ(reply.status, 413);
}

TEST(ServerHttpTest, AHeaderOverTheLimitIsRefused) {
  Api api;
  testing::RunningServer server(api.router, QuickLimits());
  // QuickLimits sets no header limit, so this pair brackets the default: 9000 bytes of value must
  // be over it and 6000 under it. A change of the default beyond either number breaks the test.
  const Reply reply =
      Exchange(server.port(), Get("/healthz", "X-Big: " + std::string(9000, 'a') + "\r\n"));
  EXPECT_EQ(reply.status, 431);
  EXPECT_EQ(Exchange(server.port(), Get("/healthz", "X-Small: " + std::string(6000, 'a') + "\r\n"))
                .status,
            200);
}

TEST(ServerHttpTest, SlowClientsAreClosedByTheRequestTimeWhileOthersAreAnswered) {
  Api api;
  HttpLimits limits = QuickLimits();
  // All the slow connections come from the loopback address. Without this raise a limit per
  // address could close them first, and the request time would not be what is tested.
  limits.connections_per_address = 1000;
  testing::RunningServer server(api.router, limits);
  // Far more connections than the four threads of QuickLimits, so a server that let each slow
  // client hold a thread would have none left to answer /healthz.
  constexpr int kSlow = 200;
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    const int fd = Connect(server.port());
    ASSERT_GE(fd, 0);
    // The header stops in the middle of a value, with no blank line after it, so the request is
    // never complete.
    ASSERT_TRUE(testing::SendAll(fd, "GET /healthz HTTP/1.1\r\nHost: test\r\nX-Slow: "));
    slow.push_back(fd);
  }
  // A byte a second on each, a header that would never end; each is closed
  // by the server once its request has taken longer than the request time.
  std::vector<bool> closed(kSlow, false);
  int open = kSlow;
  bool answered = false;
  // Each round sends one byte on every connection still open and then sleeps a second. With a
  // request time of 2 s the closing is due after a few rounds; 20 is the ceiling for a slow
  // machine.
  for (int second = 0; second < 20 && open > 0; ++second) {
    for (int i = 0; i < kSlow; ++i) {
      if (closed[static_cast<std::size_t>(i)]) continue;
      bool gone = false;
      // A wait of 0 ms only looks whether the server has closed, so one quiet connection does not
      // hold up the other 199. A send that fails counts as closed too, since the close may come
      // between the look and the send.
      testing::ReadFor(slow[static_cast<std::size_t>(i)], 0ms, gone);
      if (gone || !testing::SendAll(slow[static_cast<std::size_t>(i)], "a")) {
        closed[static_cast<std::size_t>(i)] = true;
        --open;
      }
    }
    // First tried in round 0, before any sleep, so that the ordinary request competes with the
    // slow ones while they are still being fed.
    if (!answered) answered = Exchange(server.port(), Get("/healthz")).status == 200;
    std::this_thread::sleep_for(1s);
  }
  // The server's closing leaves the descriptors on this side open, so all 200 are closed here,
  // whichever end gave up first.
  for (const int fd : slow) ::close(fd);
  EXPECT_TRUE(answered);
  EXPECT_EQ(open, 0) << "slow connections still open after 20 s";
}

// Four connections taken and answered, a fifth closed at once with nothing
// said, then one more taken once one of the four is gone.
void HoldsFourConnections(unsigned short port) {
  // The caller must have set a limit of four on a server that holds no other connection, or the
  // counts below do not come out.
  std::vector<int> held;
  for (int i = 0; i < 4; ++i) held.push_back(Connect(port));
  // Each held connection answered once: the server has taken all four.
  for (const int fd : held) {
    ASSERT_TRUE(testing::SendAll(fd, Get("/healthz")));
    EXPECT_EQ(testing::ReadReply(fd).status, 200);
  }
  const int over = Connect(port);
  bool closed = false;
  // The result is not checked: the server may have closed the connection before the request goes
  // out.
  testing::SendAll(over, Get("/healthz"));
  const std::string bytes = testing::ReadFor(over, 5s, closed);
  // Both checks are needed. No bytes alone could also mean a server that kept the connection and
  // stayed silent for the 5 s.
  EXPECT_TRUE(closed);
  EXPECT_EQ(bytes, "");
  ::close(over);
  ::close(held.back());
  // Taken off the list so that the last loop does not close the same number twice; by then it
  // could belong to another socket.
  held.pop_back();
  // One gone, one more taken.
  bool answered = false;
  // The server learns of the closed connection in its own time, so the new one is tried up to 50
  // times, 50 ms apart, about 2.5 s of waiting at most.
  for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
    answered = Exchange(port, Get("/healthz")).status == 200;
    if (!answered) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(answered);
  for (const int fd : held) ::close(fd);
}

TEST(ServerHttpTest, ARequestSentBeforeAStopIsAnswered) {
  Api api;
  // Kept-alive connections, each answered once; then a request more on
  // each and the server stopped at once: every one of them has come before
  // the stop and is answered, none dropped with its
  // connection. Rounds, since the stop meets each connection at another
  // moment of its turn between requests.
  constexpr int kRounds = 20;
  // QuickLimits leaves the limit per address at its default, which must therefore allow at least
  // 16 connections.
  constexpr int kConnections = 16;
  int answered = 0;
  for (int round = 0; round < kRounds; ++round) {
    // The server is run by hand here because the test has to choose the moment of Stop while its
    // connections are still in use.
    HttpServer server(api.router, QuickLimits(), nullptr);
    std::string error;
    // Port 0 lets the system choose a free port, which Port() then tells.
    ASSERT_TRUE(server.Listen("127.0.0.1:0", error)) << error;
    std::thread running([&server] { server.Run(); });
    std::vector<int> connections;
    for (int i = 0; i < kConnections; ++i) {
      const int fd = Connect(server.Port());
      ASSERT_GE(fd, 0);
      ASSERT_TRUE(testing::SendAll(fd, Get("/healthz")));
      ASSERT_EQ(testing::ReadReply(fd, 5s).status, 200);
      connections.push_back(fd);
    }
    // All the requests are sent before Stop is called, but SendAll only hands them to the kernel.
    // The server may not have read some of them yet, and those must be answered too.
    for (const int fd : connections) ASSERT_TRUE(testing::SendAll(fd, Get("/healthz")));
    server.Stop();
    for (const int fd : connections) {
      const Reply reply = testing::ReadReply(fd, 5s);
      if (reply.status == 200) ++answered;
      ::close(fd);
    }
    // The thread uses server by reference, so it has to end before the round does and the server
    // is destroyed.
    running.join();
  }
  // 20 rounds of 16 connections make 320 answers; a single dropped request fails the test.
  EXPECT_EQ(answered, kRounds * kConnections);
}

TEST(ServerHttpTest, ConnectionsOverTheLimitAreClosedAtOnce) {
  for (const bool per_address : {true, false}) {
    SCOPED_TRACE(per_address ? "from one address" : "in all");
    Api api;
    // The conditional below yields the field itself, so one limit is lowered to 4 and the other
    // keeps its default. That tells apart which of the two did the refusing.
    HttpLimits limits = QuickLimits();
    (per_address ? limits.connections_per_address : limits.connections) = 4;
    testing::RunningServer server(api.router, limits, &api.metrics);
    HoldsFourConnections(server.port());
    // At least one, not exactly one: the helper's retries can be refused as well until the server
    // has noticed the closed connection.
    EXPECT_GE(api.metrics.Value("ormen_http_connections_refused_total"), 1);
  }
}

TEST(ServerHttpTest, SubmissionsOverTheBurstAreToldWhenToComeBack) {
  // One token in 100 s and three at the start, so no token comes back while the test runs. The
  // three 422 answers show that a submission costs its token even when the check refuses it.
  Api api(0.01, 3);
  testing::RunningServer server(api.router, QuickLimits());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Exchange(server.port(), Post("/api/games", "not a replay")).status, 422);
  const Reply limited = Exchange(server.port(), Post("/api/games", "not a replay"));
  EXPECT_EQ(limited.status, 429);
  ASSERT_EQ(limited.headers.count("retry-after"), 1U);
  EXPECT_GE(std::stoi(limited.headers.at("retry-after")), 1);
  // The tables are read all the same.
  EXPECT_EQ(Exchange(server.port(), Get("/api/tables/latt")).status, 200);
}

TEST(ServerHttpTest, RequestBytesAreReadUnderTheListenersLimits) {
  Api api;
  // The header may take 1024 bytes and the body 4096. The cases go over each: a header value of
  // 2000 bytes gives 431, a declared body of 4097 gives 413.
  const ExchangeLimits limits{1024, 4096};
  struct Case {
    std::string bytes;
    int status;
  };
  // A status of 0 stands for no answer yet, as more bytes are awaited. Two Content-Length values
  // that differ are refused outright, since they leave open where the body ends and the next
  // request begins.
  const std::vector<Case> cases = {
      {Get("/healthz"), 200},
      {Get("/healthz").substr(0, 20), 0},  // the header not ended yet
      {Get("/healthz", "X-Big: " + std::string(2000, 'a') + "\r\n"), 431},
      {"POST /api/games HTTP/1.1\r\nHost: t\r\nContent-Length: 4097\r\n\r\n", 413},
      {"POST /api/games HTTP/1.1\r\nHost: t\r\nContent-Length: 1\r\n"
       "Content-Length: 2\r\n\r\nxx",
       400},
      {"GARBAGE\r\n\r\n", 400},
      {"GET http://elsewhere/healthz HTTP/1.1\r\nHost: t\r\n\r\n", 400},
      {Post("/api/games", "x", "text/csv"), 415},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.bytes.substr(0, 40));
    EXPECT_EQ(AnswerBytes(row.bytes, api.router, limits).response.status, row.status);
  }
}

TEST(ServerHttpTest, TheBucketsFillAgainAndAreForgottenFull) {
  TokenBuckets buckets(2, 3);  // two a second, three at once
  // The time is handed to Take, so the test moves the clock by adding to start and never sleeps.
  const auto start = TokenBuckets::Clock::time_point() + std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(buckets.Take("a", start), 0);
  // Take returns 0 when a token was taken, otherwise the whole seconds to wait. At two tokens a
  // second the next is half a second away, rounded up to 1.
  EXPECT_EQ(buckets.Take("a", start), 1);
  EXPECT_EQ(buckets.Take("b", start), 0);  // each client its own
  // Half a second at two a second brings back exactly one token, so this call gets it and the next
  // is refused again.
  EXPECT_EQ(buckets.Take("a", start + 500ms), 0);
  EXPECT_EQ(buckets.Take("a", start + 500ms), 1);
  // A minute on, both full again: dropped, and "c" is the only one kept.
  EXPECT_EQ(buckets.Take("c", start + 61s), 0);
  // "a" was empty at 0.5 s and needs 1.5 s to reach three; "b" lacked one token and needs 0.5 s. A
  // full bucket is no different from a new one, so dropping it changes no answer and keeps the map
  // from growing with every client seen.
  EXPECT_EQ(buckets.Buckets(), 1U);
  TokenBuckets slow(0.1, 1);
  EXPECT_EQ(slow.Take("a", start), 0);
  // One token at 0.1 a second takes 10 s.
  EXPECT_EQ(slow.Take("a", start), 10);
}

TEST(ServerHttpTest, MetricsCountRequestsByRouteAndStatus) {
  Api api;
  testing::RunningServer server(api.router, QuickLimits(), &api.metrics);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Exchange(server.port(), Get("/healthz")).status, 200);
  // A path without a route is counted under "other", not under its own name, so clients cannot add
  // labels to the metrics by asking for invented paths.
  EXPECT_EQ(Exchange(server.port(), Get("/api/none")).status, 404);
  const Reply metrics = Exchange(server.port(), Get("/metrics"));
  EXPECT_EQ(metrics.Header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_NE(metrics.body.find("ormen_http_requests_total{route=\"/healthz\",status=\"200\"} 2\n"),
            std::string::npos)
      << metrics.body;
  EXPECT_NE(metrics.body.find("ormen_http_requests_total{route=\"other\",status=\"404\"} 1\n"),
            std::string::npos);
  EXPECT_NE(metrics.body.find("# TYPE ormen_http_connections gauge\n"), std::string::npos);
}

TEST(ServerHttpTest, OnlyATrustedProxyNamesTheClient) {
  // The body "x" is no replay, so 422 means that a token was taken and the check reached, while
  // 429 means that the bucket was empty.
  auto submit = [](unsigned short port, const std::string& forwarded) {
    return Exchange(port,
                    "POST /api/games HTTP/1.1\r\nHost: t\r\nContent-Type: text/plain\r\n"
                    "X-Forwarded-For: " +
                        forwarded + "\r\nContent-Length: 1\r\n\r\nx")
        .status;
  };
  for (const bool trusted : {false, true}) {
    SCOPED_TRACE(trusted ? "trusted" : "not trusted");
    // One token in 1000 s and room for one, so each client gets a single submission. A new Api for
    // each pass starts with fresh buckets.
    Api api(0.001, 1);
    HttpLimits limits = QuickLimits();
    if (trusted) limits.trusted_proxies = {"127.0.0.1"};
    testing::RunningServer server(api.router, limits);
    // Behind a trusted proxy the last address of the header is the client: .1 and then .2 each get
    // their token. Without trust the header is ignored, and all three requests share the bucket of
    // 127.0.0.1.
    EXPECT_EQ(submit(server.port(), "198.51.100.7, 203.0.113.1"), 422);
    // Another client behind the proxy has a bucket of its own; one not
    // behind a trusted proxy cannot claim to be another.
    EXPECT_EQ(submit(server.port(), "198.51.100.7, 203.0.113.2"), trusted ? 422 : 429);
    EXPECT_EQ(submit(server.port(), "203.0.113.2"), 429);
  }
}

TEST(ServerHttpTest, TheRoutesRefuseWhatTheyDoNotTake) {
  Api api;
  testing::RunningServer server(api.router, QuickLimits());
  struct Case {
    std::string request;
    int status;
    std::string allow;
  };
  // An id that cannot be one (abc, 0, -4) gives 400, while 99 is well formed but not kept and
  // gives 404. In the last case the replay is a good one, and the name, <b> once decoded, is what
  // is refused.
  const std::vector<Case> cases = {
      {Post("/api/games", "{}", "application/json"), 415, ""},
      {Post("/api/games", "x", "text/html"), 415, ""},
      {"POST /api/games HTTP/1.1\r\nHost: t\r\nContent-Length: 1\r\n\r\nx", 415, ""},
      {Get("/api/nothing"), 404, ""},
      {Get("/api/tables/kaos"), 404, ""},
      {Get("/api/games/12/entry/more"), 404, ""},
      {Get("/somewhere"), 404, ""},
      {"DELETE /api/games HTTP/1.1\r\nHost: t\r\n\r\n", 405, "POST"},
      {Post("/api/tables/latt", "x"), 405, "GET"},
      {Get("/api/games/abc"), 400, ""},
      {Get("/api/games/0"), 400, ""},
      {Get("/api/games/-4/entry"), 400, ""},
      {Get("/api/games/99"), 404, ""},
      {Get("/api/tables/latt?limit=x"), 400, ""},
      {Get("/api/tables/latt?limit=0"), 400, ""},
      {Get("/api/tables/latt?offset=-1"), 400, ""},
      {Get("/api/tables/latt?limit=%zz"), 400, ""},
      {Get("/api/ta%00bles/latt"), 400, ""},
      {Post("/api/games?name=%3Cb%3E", Fixture("extrem-esc.txt")), 400, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.request.substr(0, row.request.find('\r')));
    const Reply reply = Exchange(server.port(), row.request);
    EXPECT_EQ(reply.status, row.status);
    // Checked on every row, since refusals must carry this header as well as ordinary answers.
    EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff");
    if (!row.allow.empty()) {
      EXPECT_EQ(reply.Header("allow"), row.allow);
    }
  }
}

TEST(ServerHttpTest, AGameIsKeptAndReadBackAsJson) {
  Api api;
  testing::RunningServer server(api.router, QuickLimits());
  const std::string replay = Fixture("extrem-esc.txt");
  // The name decodes to "anna ås", the å being the two UTF-8 bytes C3 A5. NameForTable turns it
  // into "Anna ås", which is what the answer and the entry show.
  const Reply kept = Exchange(server.port(), Post("/api/games?name=anna%20%C3%A5s", replay));
  ASSERT_EQ(kept.status, 201) << kept.body;
  EXPECT_EQ(kept.Header("content-type"), "application/json; charset=utf-8");
  const auto answer = nlohmann::json::parse(kept.body);
  EXPECT_EQ(answer["score"], 70);
  EXPECT_EQ(answer["stage"], 7);
  EXPECT_EQ(answer["frames"], 833);
  EXPECT_EQ(answer["name"], "Anna ås");
  const std::string id = std::to_string(answer["id"].get<long>());
  // The replay comes back byte for byte as it was sent, not written anew from what was parsed.
  EXPECT_EQ(Exchange(server.port(), Get("/api/games/" + id)).body, replay);
  const auto entry =
      nlohmann::json::parse(Exchange(server.port(), Get("/api/games/" + id + "/entry")).body);
  EXPECT_EQ(entry["entry"]["name"], "Anna ås");
  EXPECT_EQ(entry["rank"], 1);
  // A key moved: the game's check says what it came to instead.
  std::string changed = replay;
  // The seven characters of "key 19 " give way to seven others. The fixture must contain that
  // text: if find came back empty-handed, replace would throw.
  changed.replace(changed.find("key 19 "), 7, "key 21 ");
  const Reply refused = Exchange(server.port(), Post("/api/games?name=Anna", changed));
  EXPECT_EQ(refused.status, 422);
  EXPECT_FALSE(nlohmann::json::parse(refused.body)["reasons"].empty()) << refused.body;
  const Reply cut =
      Exchange(server.port(), Post("/api/games?name=Anna", Fixture("mellan-cut.txt")));
  EXPECT_EQ(cut.status, 422);
}

TEST(ServerHttpTest, TheApiSaysWhatItIs) {
  Api api;
  testing::RunningServer server(api.router, QuickLimits());
  const Reply reply = Exchange(server.port(), Get("/api/"));
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.Header("content-type"), "application/json; charset=utf-8");
  const auto about = nlohmann::json::parse(reply.body);
  EXPECT_EQ(about["service"], "ormen-server");
  EXPECT_EQ(about["tables"], nlohmann::json::array({"latt", "mellan", "svar", "extrem"}));
  EXPECT_EQ(about["largest_page"], 100);
  // The names come from the answer itself, so a table that is announced but has no route fails
  // here.
  for (const auto& table : about["tables"]) {
    const std::string name = table.get<std::string>();
    EXPECT_EQ(Exchange(server.port(), Get("/api/tables/" + name)).status, 200) << name;
  }
}

TEST(ServerHttpTest, ATableIsRevalidatedByItsETag) {
  Api api;
  testing::RunningServer server(api.router, QuickLimits());
  const Reply first = Exchange(server.port(), Get("/api/tables/extrem?limit=10"));
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.headers.at("cache-control"), "public, max-age=5");
  const std::string tag = first.headers.at("etag");
  const Reply same =
      Exchange(server.port(), Get("/api/tables/extrem?limit=10", "If-None-Match: " + tag + "\r\n"));
  EXPECT_EQ(same.status, 304);
  EXPECT_EQ(same.body, "");
  // No game is kept yet, so both pages are empty, and still the tags must differ: a tag belongs to
  // one request with its limit, not just to the entries.
  EXPECT_NE(Exchange(server.port(), Get("/api/tables/extrem?limit=11")).headers.at("etag"), tag);
  ASSERT_EQ(Exchange(server.port(), Post("/api/games?name=Bo", Fixture("extrem-esc.txt"))).status,
            201);
  // The same request with the old tag: the new game has changed the page, so the tag no longer
  // matches and the whole body is sent.
  const Reply changed =
      Exchange(server.port(), Get("/api/tables/extrem?limit=10", "If-None-Match: " + tag + "\r\n"));
  EXPECT_EQ(changed.status, 200);
  EXPECT_NE(changed.headers.at("etag"), tag);
  EXPECT_EQ(nlohmann::json::parse(changed.body)["entries"][0]["name"], "Bo");
}

class ServerStaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ormen-static-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    top_ = pattern;
    namespace fs = std::filesystem;
    fs::create_directories(top_ + "/web/sub");
    fs::create_directories(top_ + "/outside");
    Write(top_ + "/outside/secret.txt", "SECRET");
    Write(top_ + "/web/index.html", "<!doctype html><p>page</p>" + std::string(400, ' '));
    Write(top_ + "/web/sub/page.js", "var x = 1;");
    Write(top_ + "/web/sub/main.0a1b2c3d4e.js", "var y = 2;");
    // Both links lie inside the served folder and lead out of it. Their paths contain no "..", so
    // a check of the path's text alone would let them through.
    fs::create_directory_symlink(top_ + "/outside", top_ + "/web/out");
    fs::create_symlink(top_ + "/outside/secret.txt", top_ + "/web/secret.txt");
    // The page's compressed copy, written after the page (a newer one).
    Write(top_ + "/web/index.html.gz", "GZIPPED");
  }
  // remove_all removes symbolic links themselves and does not follow them.
  void TearDown() override { std::filesystem::remove_all(top_); }
  static void Write(const std::string& path, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // Write returns.
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string top_;
};

TEST_F(ServerStaticTest, PathsOutsideTheFolderAreNotServed) {
  StaticFiles files(top_ + "/web");
  ASSERT_TRUE(files.ok());
  Router router(nullptr, nullptr);
  // The handler holds files by reference, so files is declared before the router and the server
  // and outlives both.
  router.SetFallback(
      [&files](const HttpRequest& request, Respond respond) { respond(files.Serve(request)); });
  testing::RunningServer server(router, QuickLimits());
  // The same climb in several spellings: plain, with %2e for the dot, with %2f for the slash, with
  // backslashes. "/sub/%2e%2e/secret.txt" stays inside the folder once resolved, but ends at the
  // link that leads out.
  for (const std::string target :
       {"/../outside/secret.txt", "/%2e%2e/outside/secret.txt",
        "/sub/%2E%2E/%2e%2e/outside/secret.txt", "/sub/..%2f..%2foutside/secret.txt",
        "/out/secret.txt", "/secret.txt", "/sub/%2e%2e/secret.txt", "/..",
        "/sub/..\\..\\outside\\secret.txt"}) {
    SCOPED_TRACE(target);
    const Reply reply = Exchange(server.port(), Get(target));
    // Either status will do, since a target may be refused as malformed or as not found; what
    // counts is that the secret is not in the body.
    EXPECT_TRUE(reply.status == 404 || reply.status == 400) << reply.status;
    EXPECT_EQ(reply.body.find("SECRET"), std::string::npos);
  }
  const Reply script = Exchange(server.port(), Get("/sub/page.js"));
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.body, "var x = 1;");
  EXPECT_EQ(script.Header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(script.Header("cache-control"), "no-cache");
  const Reply named = Exchange(server.port(), Get("/sub/main.0a1b2c3d4e.js"));
  EXPECT_EQ(named.status, 200);
  EXPECT_EQ(named.Header("cache-control"), "public, max-age=31536000, immutable");
}

TEST_F(ServerStaticTest, TheCompressedCopyIsServedWhenAccepted) {
  StaticFiles files(top_ + "/web");
  Router router(nullptr, nullptr);
  router.SetFallback(
      [&files](const HttpRequest& request, Respond respond) { respond(files.Serve(request)); });
  testing::RunningServer server(router, QuickLimits());
  // "br;q=0" refuses br and must not spoil the gzip that follows it.
  const Reply packed = Exchange(server.port(), Get("/", "Accept-Encoding: br;q=0, gzip\r\n"));
  EXPECT_EQ(packed.status, 200);
  EXPECT_EQ(packed.Header("content-encoding"), "gzip");
  // The type is that of the page, not of the .gz file its bytes come from.
  EXPECT_EQ(packed.Header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(packed.Header("vary"), "Accept-Encoding");
  EXPECT_NE(packed.Header("content-security-policy").find("default-src 'self'"), std::string::npos);
  EXPECT_EQ(packed.body, "GZIPPED");
  // Here gzip is named only to be refused by its zero weight, so a search for the word in the
  // header would give the wrong answer.
  const Reply plain = Exchange(server.port(), Get("/index.html", "Accept-Encoding: gzip;q=0\r\n"));
  EXPECT_EQ(plain.headers.count("content-encoding"), 0U);
  EXPECT_EQ(plain.body.rfind("<!doctype html>", 0), 0U);
  const Reply again = Exchange(
      server.port(), Get("/index.html", "If-None-Match: " + plain.Header("etag") + "\r\n"));
  EXPECT_EQ(again.status, 304);
  const int fd = Connect(server.port());
  // A HEAD answer states a length but brings no body, so the bytes are read until the server
  // closes, which the Connection header asks it to do.
  testing::SendAll(fd, "HEAD /index.html HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  bool closed = false;
  const Reply head = testing::ParseReply(testing::ReadFor(fd, 5s, closed));
  ::close(fd);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  const Reply posted = Exchange(server.port(), Post("/index.html", "x"));
  EXPECT_EQ(posted.status, 405);
  EXPECT_EQ(posted.Header("allow"), "GET, HEAD");
  // HEAD gives the length that GET would send: 26 characters of markup and 400 spaces, 426 in all.
  EXPECT_EQ(head.Header("content-length"), std::to_string(plain.body.size()));
}

TEST(ServerStaticCacheTest, OnlyFilesNamedByTheirContentAreKeptLong) {
  constexpr const char* kLong = "public, max-age=31536000, immutable";
  // The long time needs a name, a dot, exactly ten hexadecimal digits, a dot and an ending, all in
  // the last part of the path. A name that stays the same while its content changes must not
  // match, or browsers would keep the old file for up to 365 days.
  const struct {
    const char* path;
    const char* cache;
  } kCases[] = {
      {"ormen.0123456789.wasm", kLong},
      {"sub/main.abcdef0123.js", kLong},
      {"page.0a1b2c3d4e.css", kLong},
      {"index.html", "no-cache"},
      {"app_worker.js", "no-cache"},
      {"manifest.webmanifest", "no-cache"},
      {"ormen.js", "no-cache"},
      {"ormen.0123456789", "no-cache"},      // a hash, then no ending
      {"0123456789.js", "no-cache"},         // a hash with no name
      {"ormen.012345678.wasm", "no-cache"},  // nine digits
      {"ormen.0123456789a.wasm", "no-cache"},
      {"ormen.0123456789ABC.wasm", "no-cache"},
      {"ormen.01234567XY.wasm", "no-cache"},
      {"ormen.0123456789.", "no-cache"},
      {"a.0123456789.b/index.html", "no-cache"},
  };
  for (const auto& row : kCases) EXPECT_EQ(CacheControlOf(row.path), row.cache) << row.path;
}

}  // namespace
}  // namespace ormen::world
