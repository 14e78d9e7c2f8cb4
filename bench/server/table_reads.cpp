// How fast the HTTP front answers table reads: ormen-server's listener,
// router and API in this process on a loopback port, CONNECTIONS kept-alive
// clients on threads of their own each reading a page of 100 entries again
// and again for SECONDS. The store answers from memory (a page made once),
// so that this measures the front and not a database (the stores measure
// their own reads). Prints reads a second and the latencies' percentiles.
//
//   table_reads [CONNECTIONS [SECONDS [SERVER_THREADS]]]   (64, 10, the cores)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "server/api.h"
#include "server/http_server.h"
#include "tests/server/http_test_support.h"

namespace {

using namespace ormen::world;

// A table of a hundred entries, always the same.
class PageStore : public testing::MemoryStore {
 public:
  PageStore() {
    for (int i = 0; i < 100; ++i)
      page_.push_back(Entry{i + 1, 1, "Spelare " + std::string(1, static_cast<char>('A' + i % 26)),
                            static_cast<std::int16_t>(1000 - i), 9, 36000, "sv",
                            "2027-01-03T02:53:00Z", false});
  }
  std::vector<Entry> Table(std::int16_t, int limit, int, StoreStatus& status) override {
    status = StoreStatus::kOk;
    return {page_.begin(), page_.begin() + std::min<int>(limit, static_cast<int>(page_.size()))};
  }
  std::optional<std::int64_t> TableVersion(std::int16_t) override { return 1; }

 private:
  std::vector<Entry> page_;
};

}  // namespace

int main(int argc, char** argv) {
  const int connections = argc > 1 ? std::atoi(argv[1]) : 64;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  PageStore store;
  auto services = std::make_shared<ApiServices>();
  services->store = &store;
  services->verify = [](std::string, std::function<void(VerifyOutcome)> done) { done({}); };
  services->name_rule = [](const std::string& name, std::string&) { return std::optional(name); };
  Metrics metrics;
  TokenBuckets buckets(1, 20);
  Router router(&metrics, &buckets);
  AddApiRoutes(router, services);
  HttpLimits limits;
  limits.threads = argc > 3 ? std::atoi(argv[3]) : 0;
  limits.connections_per_address = connections + 1;
  testing::RunningServer server(router, limits, &metrics);
  if (!server.listening()) return 1;

  const std::string request = testing::Get("/api/tables/latt?limit=100");
  std::atomic<bool> go{false};
  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(connections));
  std::vector<std::thread> clients;
  std::atomic<int> failures{0};
  for (int c = 0; c < connections; ++c) {
    clients.emplace_back([&, c] {
      const int fd = testing::Connect(server.port());
      while (!go) std::this_thread::yield();
      auto& mine = latencies[static_cast<std::size_t>(c)];
      while (!stop) {
        const auto start = std::chrono::steady_clock::now();
        if (!testing::SendAll(fd, request) || testing::ReadReply(fd).status != 200) {
          ++failures;
          break;
        }
        mine.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
      }
      ::close(fd);
    });
  }
  go = true;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  for (std::thread& client : clients) client.join();
  std::vector<double> all;
  for (const auto& mine : latencies) all.insert(all.end(), mine.begin(), mine.end());
  std::sort(all.begin(), all.end());
  auto at = [&all](double part) {
    return all.empty() ? 0.0
                       : all[static_cast<std::size_t>(part * static_cast<double>(all.size() - 1))];
  };
  std::printf(
      "table reads: %d connections, %d s: %.0f reads/s, p50 %.2f ms, p99 %.2f ms, "
      "max %.2f ms, %d failed\n",
      connections, seconds, static_cast<double>(all.size()) / seconds, at(0.5), at(0.99),
      all.empty() ? 0.0 : all.back(), failures.load());
  return failures == 0 ? 0 : 1;
}
