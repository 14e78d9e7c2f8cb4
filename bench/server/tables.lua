-- Table reads through the real ormen-server for wrk: the first page of 100
-- entries of the four tables in turn, on kept-alive connections. With a
-- SQLite file of real games (build/submissions --keep-db FILE makes one):
--
--   build/ormen-server --db FILE --listen 127.0.0.1:8080 &
--   wrk -t 8 -c 64 -d 10s --latency -s bench/server/tables.lua http://127.0.0.1:8080
--
-- wrk prints reads a second (Requests/sec), the latencies' percentiles and,
-- when there were any, the answers that were not 2xx or 3xx.
local tables = { "latt", "mellan", "svar", "extrem" }
local counter = 0

request = function()
  counter = counter + 1
  return wrk.format("GET", "/api/tables/" .. tables[counter % 4 + 1] .. "?limit=100")
end

done = function(summary, latency)
  io.write(string.format("tables: %d reads, p50 %.2f ms, p99 %.2f ms\n", summary.requests,
    latency:percentile(50) / 1000, latency:percentile(99) / 1000))
end
