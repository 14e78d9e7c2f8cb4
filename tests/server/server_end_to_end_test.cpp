// The real ormen-server on a loopback port, with a SQLite file of its own
// and its pool of verifying workers, used as a player's page and an
// operator use it: games kept once and proven by their play, names held to
// the game's rules, the tables read in the game's order, the operators'
// commands, a worker killed, a stop with submissions in flight.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "tests/server/http_test_support.h"
#include "tests/server/replay_fixture.h"
#include "tests/support/run_command.h"

namespace ormen::world {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using ormen::testing::RunCommand;
using testing::Exchange;
using testing::Get;
using testing::Post;
using testing::Reply;

// The program paths come from macros set by the build. ServerProcess hands kServer to execv, which
// does no PATH search, so it has to be a path and not a bare program name.
const std::string kServer = ORMEN_SERVER_PROGRAM;
const std::string kHeadless = ORMEN_HEADLESS_PROGRAM;
// The same file is used in two ways: headless is given its path under kReplays, while the server
// is sent its bytes through Fixture.
const std::string kReplays = std::string(ORMEN_TEST_DATA_DIR) + "/replays/";

std::string Fixture(const std::string& name) { return testing::ReplayFixture(name); }

// The fixtures the table takes: verified, not cut.
const std::vector<std::string> kTaken = {
    "extrem-esc.txt",
    "extrem-stages-1-to-8-frame.txt",
    "latt-sigcont-focus-frame.txt",
    "latt-stages-1-to-4-wall.txt",
    "mellan-pause-focus-self.txt",
    "svar-self-no-points.txt",
    "svar-stages-1-to-3-alt-f4.txt",
};

// A last line without a newline still counts, a closing newline adds no empty line, and empty text
// gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// What `ormen-headless --verify FILE` says of a replay: its first line
// (score, stage, frames) and the lines after it, the differences ("ok"
// left out).
struct VerifyReport {
  int status = -1;
  std::string first;
  std::vector<std::string> reasons;
};

// The path goes between single quotes, so it may hold spaces but not a quote. With no output at
// all, only the status is filled in. The tests count on status 0 for a replay that verifies and 3
// for one that reads but does not.
VerifyReport VerifyByHeadless(const std::string& path) {
  const auto outcome = RunCommand(kHeadless + " --verify '" + path + "'");
  VerifyReport report;
  report.status = outcome.status;
  std::vector<std::string> lines = Lines(outcome.output);
  if (lines.empty()) return report;
  report.first = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i] != "ok") report.reasons.push_back(lines[i]);
  return report;
}

// ormen-server as a child process, its port read from the line it prints
// when it serves.
class ServerProcess {
 public:
  // `db` "" for the default place, under `data_home` as XDG_DATA_HOME.
  ServerProcess(const std::string& db, const std::vector<std::string>& more = {},
                const std::string& data_home = "") {
    int out[2];
    // On failure port_ stays 0. The same value stands for a server that never came up, which is
    // why each test asserts the port before it sends anything.
    if (::pipe(out) != 0) return;
    // Port 0 lets the kernel pick a free port, so test programs running side by side do not
    // collide. The real port is then read from the server's output.
    std::vector<std::string> words = {kServer, "--listen",       "127.0.0.1:0", "--submit-rate",
                                      "1000",  "--submit-burst", "1000"};
    if (!db.empty()) words.insert(words.end(), {"--db", db});
    words.insert(words.end(), more.begin(), more.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      // Set in the child alone, so the test program's own environment, which later servers
      // inherit, stays as it was.
      if (!data_home.empty()) ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      // execv wants an array of writable pointers ended by a null. They point into the strings of
      // words, which must not change or grow from here on.
      std::vector<char*> arguments;
      for (std::string& word : words) arguments.push_back(word.data());
      arguments.push_back(nullptr);
      ::execv(arguments[0], arguments.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, read returns 0 once the child is gone. A failed execv
    // (exit 127) therefore ends the wait below at once instead of after the poll's time.
    output_ = out[0];
    // "ormen-server: serving http://127.0.0.1:PORT/..."
    const std::string mark = "serving http://127.0.0.1:";
    std::string seen;
    while (seen.find('\n', seen.find(mark) == std::string::npos ? seen.size() : seen.find(mark)) ==
           std::string::npos) {
      pollfd ready{output_, POLLIN, 0};
      // The 30 seconds are for each wait for output, not for the whole start.
      if (::poll(&ready, 1, 30000) <= 0) break;
      char bytes[256];
      const ssize_t got = ::read(output_, bytes, sizeof bytes);
      if (got <= 0) break;
      seen.append(bytes, static_cast<std::size_t>(got));
    }
    const std::size_t at = seen.find(mark);
    // stoi stops at the first character that is no digit, so "43121/..." gives 43121.
    if (at != std::string::npos)
      port_ = static_cast<unsigned short>(std::stoi(seen.substr(at + mark.size())));
  }
  ~ServerProcess() {
    // After a recorded exit the child has been waited for and its pid may belong to another
    // process, so nothing is killed. The test on pid_ matters too: kill with -1 would signal every
    // process this user may signal.
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    // The read end is held open for the server's whole life, since a write to a pipe without a
    // reader would raise SIGPIPE in the server.
    if (output_ >= 0) ::close(output_);
  }

  pid_t pid() const { return pid_; }
  unsigned short port() const { return port_; }
  Reply Send(const std::string& request) const { return Exchange(port_, request); }
  // The status is not looked at. A body that is not JSON makes parse throw, which fails the test
  // that asked.
  Json Ask(const std::string& target) const { return Json::parse(Send(Get(target)).body); }

  // Its exit status after `signal`; -1 when it did not exit by itself.
  int Stop(int signal = SIGTERM) {
    ::kill(pid_, signal);
    // Waits without a time limit. Signal 0 sends nothing, so Stop(0) just collects a server that
    // has already been told to stop.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

  // Its children that are verifying workers.
  std::vector<pid_t> Workers() const {
    // Found through Linux's /proc, since the server is a separate process and its pool cannot be
    // asked directly. The result is a snapshot: workers may come and go while the folder is read.
    std::vector<pid_t> workers;
    DIR* proc = ::opendir("/proc");
    while (dirent* item = ::readdir(proc)) {
      if (!std::isdigit(static_cast<unsigned char>(item->d_name[0]))) continue;  // not a process
      const std::string stat =
          ::ormen::testing::ReadWholeFile(std::string("/proc/") + item->d_name + "/stat");
      // A stat line reads like "412 (ormen-verify-wo) S 400 ...". The name in parentheses may
      // itself hold spaces or a ")", so the fields are counted from the last one. The kernel keeps
      // 15 characters of a name, hence the cut "ormen-verify-wo". A process that ended since
      // readdir leaves no ")" to find and is skipped.
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.find("(ormen-verify-wo") == std::string::npos)
        continue;
      // Skips ") " to reach the state letter, which the parent's pid follows.
      std::istringstream rest(stat.substr(close + 2));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      // A killed worker stays in /proc as a zombie (state Z) until its parent waits for it.
      // Counting it would make a dead worker look alive.
      if (parent == pid_ && state != 'Z') workers.push_back(std::stoi(item->d_name));
    }
    ::closedir(proc);
    return workers;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  // Stays -1 until Stop has seen a normal exit; the destructor reads it to decide whether there is
  // still a child to kill.
  int status_ = -1;
  unsigned short port_ = 0;
};

// The value of one sample in the metrics text, as text, or "" when it is absent. The newline
// before and the space after make the whole name match, not a part of a longer name or of a "#
// HELP" line. For "\nx_total 4\n" the value starts at + 7 + 2, past the newline, the name and the
// space.
std::string Figure(const std::string& metrics, const std::string& sample) {
  const std::size_t at = metrics.find("\n" + sample + " ");
  if (at == std::string::npos) return "";
  const std::size_t start = at + sample.size() + 2;
  return metrics.substr(start, metrics.find('\n', start) - start);
}

// Runs one SQL statement on the file; SQLite's message or "".
std::string RunSql(const std::string& db, const std::string& sql, std::string* first = nullptr) {
  sqlite3* handle = nullptr;
  if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK) return "cannot open";
  std::string message;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    // Copied into message here because SQLite owns the text, and it does not outlast the
    // connection closed below.
    message = sqlite3_errmsg(handle);
  } else {
    const int stepped = sqlite3_step(statement);
    if (stepped == SQLITE_ROW && first != nullptr)
      *first = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    else if (stepped != SQLITE_DONE && stepped != SQLITE_ROW)
      message = sqlite3_errmsg(handle);
  }
  // The statement goes before the connection, as sqlite3_close refuses to close while one is still
  // open. After a failed prepare it is null, which finalize accepts.
  sqlite3_finalize(statement);
  sqlite3_close(handle);
  return message;
}

// Gives each test a new folder and database path, so no game kept by one test can turn another's
// 201 into a 200.
class ServerEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/ormen-end-to-end-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    db_ = folder_ + "/world.sqlite";
  }
  // Runs after the test body's locals are gone, so a ServerProcess left there has already been
  // killed and no longer uses the folder.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder_ + "/" + name;
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // another program is given its path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::string folder_;
  std::string db_;
};

TEST_F(ServerEndToEndTest, EachFixtureIsKeptOnceWithWhatVerifySays) {
  ServerProcess server(db_, {"--verify-threads", "2"});
  ASSERT_NE(server.port(), 0);
  for (const std::string& name : kTaken) {
    SCOPED_TRACE(name);
    const std::string replay = Fixture(name);
    const VerifyReport report = VerifyByHeadless(kReplays + name);
    ASSERT_EQ(report.status, 0);
    const Reply kept = server.Send(Post("/api/games?name=Anna", replay));
    ASSERT_EQ(kept.status, 201) << kept.body;
    const Json answer = Json::parse(kept.body);
    // Puts the server's numbers in the form of headless's first line, such as "score 175 stage 4
    // frames 9365", so the two programs must agree on the whole result.
    EXPECT_EQ("score " + std::to_string(answer["score"].get<int>()) + " stage " +
                  std::to_string(answer["stage"].get<int>()) + " frames " +
                  std::to_string(answer["frames"].get<long>()),
              report.first);
    EXPECT_GE(answer["rank"].get<long>(), 1);
    // The very same body, and the same game with the table's names changed:
    // the one entry kept.
    const Reply again = server.Send(Post("/api/games?name=Bo", replay));
    // 200 and not 201: nothing new was kept. The name Bo is dropped as well, which the entry read
    // below shows by still saying Anna.
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(Json::parse(again.body)["id"], answer["id"]);
    // (The fixtures hold no names: the table they started from had none.)
    std::string renamed = replay;
    // The names line goes in just before the newline that starts the ring line. The bytes now
    // differ but the play does not, so comparing bodies alone would keep the game twice.
    const std::size_t ring = renamed.find("\nring ");
    ASSERT_NE(ring, std::string::npos);
    renamed.insert(ring, "\nnames Eva Olle Bo Cia Dan Ebba Fia Gun Hans Ida");
    const Reply same = server.Send(Post("/api/games?name=Cia", renamed));
    EXPECT_EQ(same.status, 200) << same.body;
    EXPECT_EQ(Json::parse(same.body)["id"], answer["id"]);
    // The stored replay, byte for byte.
    const std::string id = std::to_string(answer["id"].get<long>());
    // The first body sent is the one kept; the renamed copy must not have replaced it.
    EXPECT_EQ(server.Send(Get("/api/games/" + id)).body, replay);
    const Json entry = server.Ask("/api/games/" + id + "/entry");
    EXPECT_EQ(entry["rank"], answer["rank"]);
    EXPECT_EQ(entry["entry"]["name"], "Anna");
  }
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(ServerEndToEndTest, WhatDoesNotVerifyIsRefusedWithTheVerifiersWords) {
  ServerProcess server(db_);
  ASSERT_NE(server.port(), 0);
  const std::string replay = Fixture("latt-stages-1-to-4-wall.txt");
  struct Case {
    std::string what;
    std::string from;  // a line of the replay
    std::string to;    // put in its place
  };
  // Each change hits the first match only. The first case puts a 1 in front of what follows "key
  // ", so "key 42" would become "key 142". The others alter a claimed result while the play stays
  // the same, and their newlines make them match whole lines.
  const std::vector<Case> cases = {
      {"a key moved", "\nkey ", "\nkey 1"},
      {"the score", "\nscore 175\n", "\nscore 180\n"},
      {"the stage", "\nstage 4\n", "\nstage 3\n"},
      {"the frames", "\nframes 9365\n", "\nframes 9360\n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    std::string changed = replay;
    const std::size_t at = changed.find(row.from);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, row.from.size(), row.to);
    const VerifyReport report = VerifyByHeadless(Write("changed.txt", changed));
    ASSERT_EQ(report.status, 3);
    ASSERT_FALSE(report.reasons.empty());
    const Reply refused = server.Send(Post("/api/games?name=Anna", changed));
    EXPECT_EQ(refused.status, 422) << refused.body;
    // Compared as whole lists, so the server must give the same differences as headless, in the
    // same order and without the "ok" line.
    EXPECT_EQ(Json::parse(refused.body)["reasons"].get<std::vector<std::string>>(), report.reasons);
  }
  // Cut in its middle: refused, and said why.
  const Reply cut = server.Send(Post("/api/games?name=Anna", Fixture("mellan-cut.txt")));
  EXPECT_EQ(cut.status, 422);
  EXPECT_NE(cut.body.find("cut yes"), std::string::npos) << cut.body;
  // Not a replay: 422 with the reader's words, as --verify gives them
  // after the file's name.
  const std::string garbage = "hello\nworld\n";
  const auto headless = RunCommand(kHeadless + " --verify " + Write("garbage.txt", garbage));
  // Drops the file's name: the 5 passes over ".txt:". What is left still ends in a newline, which
  // is why one is added to the server's reason below.
  const std::string said = headless.output.substr(headless.output.find(".txt:") + 5);
  const Reply unread = server.Send(Post("/api/games?name=Anna", garbage));
  EXPECT_EQ(unread.status, 422);
  EXPECT_EQ(Json::parse(unread.body)["reasons"][0].get<std::string>() + "\n", said);
  EXPECT_EQ(server.Ask("/api/tables/latt")["entries"].size(), 0U);
}

TEST_F(ServerEndToEndTest, NamesAreHeldToTheGamesRulesAndComeBackAsText) {
  ServerProcess server(db_);
  ASSERT_NE(server.port(), 0);
  const std::string replay = Fixture("extrem-esc.txt");
  struct Case {
    std::string query;
    std::string says;  // in the answer
  };
  // The words are looked for in the raw JSON body, where a quote is written \" and a backslash \\,
  // hence the layers of escapes. The seventeen letters a to q are one over the limit. The DROP
  // TABLE name is 25 characters long but is refused for its apostrophe, so the characters are
  // checked before the length.
  const std::vector<Case> refused = {
      {"", "?name=NAME"},
      {"?name=%3Cscript%3E", "not \\\"<\\\""},
      {"?name=Anna%0Dx", "not \\\"\\\\x0D\\\""},
      {"?name=Bo%01", "not \\\"\\\\x01\\\""},
      {"?name=Bo%00", "not a path"},
      {"?name=x%27%3B%20DROP%20TABLE%20entries%3B--", "not \\\"'\\\""},
      {"?name=abcdefghijklmnopq", "longer than 16"},
      {"?name=%20%20", "empty"},
  };
  for (const Case& row : refused) {
    SCOPED_TRACE(row.query);
    const Reply reply = server.Send(Post("/api/games" + row.query, replay));
    EXPECT_EQ(reply.status, 400);
    EXPECT_NE(reply.body.find(row.says), std::string::npos) << reply.body;
  }
  EXPECT_EQ(server.Ask("/api/tables/extrem")["entries"].size(), 0U);
  // Taken as the game's entry takes it: a first a to z made a capital, å ä ö.
  const Reply kept = server.Send(Post("/api/games?name=%C3%A5sa%20%C3%B6", replay));
  // The 201 also shows that none of the refusals above kept this same replay; otherwise the answer
  // would be 200.
  ASSERT_EQ(kept.status, 201) << kept.body;
  EXPECT_NE(kept.body.find("\"name\":\"åsa ö\""), std::string::npos) << kept.body;
  const Reply other =
      server.Send(Post("/api/games?name=bo%20%C3%A4", Fixture("extrem-stages-1-to-8-frame.txt")));
  ASSERT_EQ(other.status, 201) << other.body;
  const Json entries = server.Ask("/api/tables/extrem")["entries"];
  // The game sent second comes first, so the order is the table's and not that of arrival. The b
  // became a capital, while the å of the other name is outside a to z and stays small.
  EXPECT_EQ(entries[0]["name"], "Bo ä");
  EXPECT_EQ(entries[1]["name"], "åsa ö");
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(ServerEndToEndTest, TablesPagesTheOperatorsCommandsAndTheCheck) {
  {
    // The inner block ends the server before the check command and RunSql work on its file.
    ServerProcess server(db_);
    ASSERT_NE(server.port(), 0);
    for (const std::string& name : kTaken)
      ASSERT_EQ(server.Send(Post("/api/games?name=Anna", Fixture(name))).status, 201) << name;
    // Two of a table, higher score first; one a page.
    const Json latt = server.Ask("/api/tables/latt");
    ASSERT_EQ(latt["entries"].size(), 2U);
    EXPECT_EQ(latt["entries"][0]["score"], 175);
    EXPECT_EQ(latt["entries"][1]["score"], 10);
    EXPECT_EQ(latt["entries"][1]["rank"], 2);
    const Json second = server.Ask("/api/tables/latt?limit=1&offset=1");
    ASSERT_EQ(second["entries"].size(), 1U);
    EXPECT_EQ(second["entries"][0]["id"], latt["entries"][1]["id"]);
    // An offset equal to the table's length gives an empty page, not an error.
    EXPECT_EQ(server.Ask("/api/tables/latt?limit=1&offset=2")["entries"].size(), 0U);
    EXPECT_EQ(server.Ask("/api/tables/mellan")["entries"].size(), 1U);
    EXPECT_EQ(server.Ask("/api/tables/svar")["entries"].size(), 2U);
    EXPECT_EQ(server.Ask("/api/tables/extrem")["entries"].size(), 2U);

    // Hidden by the operator: out of the table, no entry; shown again: back.
    const std::string top = std::to_string(latt["entries"][0]["id"].get<long>());
    // Run as a second process on the same file while the server is serving, so the change must
    // show in the server's next answers without a restart.
    const auto hide = RunCommand(kServer + " --db " + db_ + " hide " + top);
    EXPECT_EQ(hide.status, 0) << hide.output;
    const Json hidden = server.Ask("/api/tables/latt");
    ASSERT_EQ(hidden["entries"].size(), 1U);
    EXPECT_EQ(hidden["entries"][0]["score"], 10);
    // Ranks are counted among the shown entries: the game that was second is now first.
    EXPECT_EQ(hidden["entries"][0]["rank"], 1);
    EXPECT_EQ(server.Send(Get("/api/games/" + top + "/entry")).status, 404);
    EXPECT_EQ(RunCommand(kServer + " --db " + db_ + " unhide " + top).status, 0);
    EXPECT_EQ(server.Ask("/api/tables/latt")["entries"][0]["id"], latt["entries"][0]["id"]);
    EXPECT_EQ(server.Ask("/api/games/" + top + "/entry")["rank"], 1);
    EXPECT_EQ(RunCommand(kServer + " --db " + db_ + " hide 999").status, 1);
    EXPECT_EQ(server.Stop(), 0);
  }
  const auto checked = RunCommand(kServer + " --db " + db_ + " check");
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_NE(checked.output.find("7 kept, 7 verify, 0 do not"), std::string::npos) << checked.output;
  // A kept replay changed in the file: its score no longer what it plays to.
  std::string id;
  ASSERT_EQ(RunSql(db_, "SELECT id FROM entries WHERE score = 175", &id), "");
  // The replay is a BLOB, so it is cast to text for replace and back again. The score column in
  // entries is left at 175; just the replay's own claim changes.
  ASSERT_EQ(RunSql(db_,
                   "UPDATE replays SET replay = CAST(replace(CAST(replay AS TEXT), "
                   "'score 175', 'score 195') AS BLOB) WHERE id = " +
                       id),
            "");
  const auto altered = RunCommand(kServer + " --db " + db_ + " check");
  EXPECT_EQ(altered.status, 1) << altered.output;
  // 175 is what the play gives, 195 what the altered text claims.
  EXPECT_NE(altered.output.find("game " + id + ": does not verify: score 175, the replay says 195"),
            std::string::npos)
      << altered.output;
  EXPECT_NE(altered.output.find("7 kept, 6 verify, 1 do not"), std::string::npos) << altered.output;
}

TEST_F(ServerEndToEndTest, WithoutADatabaseTheDefaultPlaceIsMadeForIt) {
  const std::string data_home = folder_ + "/data";
  // With db empty no --db is passed. The folder named by XDG_DATA_HOME does not exist yet either,
  // so the server has to make the whole path.
  ServerProcess server("", {}, data_home);
  ASSERT_NE(server.port(), 0);
  EXPECT_EQ(server.Send(Post("/api/games?name=Anna", Fixture("extrem-esc.txt"))).status, 201);
  EXPECT_EQ(server.Stop(), 0);
  const std::filesystem::path folder = data_home + "/ormen-server";
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  // Exactly 0700: an added right for group or others fails this as much as a missing one for the
  // owner.
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  std::string count;
  EXPECT_EQ(RunSql(folder / "world.sqlite", "SELECT COUNT(*) FROM entries", &count), "");
  EXPECT_EQ(count, "1");
}

TEST_F(ServerEndToEndTest, AKilledWorkerIsReplacedAndTheServerGoesOn) {
  ServerProcess server(db_, {"--verify-threads", "2"});
  ASSERT_NE(server.port(), 0);
  const std::vector<pid_t> workers = server.Workers();
  ASSERT_EQ(workers.size(), 2U);
  // Both are killed, so no old worker is left to take the games and each one kept below was
  // verified by a replacement.
  for (const pid_t worker : workers) ASSERT_EQ(::kill(worker, SIGKILL), 0);
  EXPECT_EQ(server.Send(Get("/healthz")).status, 200);
  for (const std::string& name : kTaken) {
    const Reply kept = server.Send(Post("/api/games?name=Anna", Fixture(name)));
    EXPECT_EQ(kept.status, 201) << name << kept.body;
  }
  const std::vector<pid_t> now = server.Workers();
  EXPECT_EQ(now.size(), 2U);
  for (const pid_t worker : now)
    EXPECT_EQ(std::find(workers.begin(), workers.end(), worker), workers.end());
  const std::string metrics = server.Send(Get("/metrics")).body;
  // Two started with the server and one replacement for each killed: 2 + 2. A higher figure would
  // mean that workers were started over again without need.
  EXPECT_EQ(Figure(metrics, "ormen_verify_workers_started_total"), "4") << metrics;
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(ServerEndToEndTest, AStopAnswersEverySubmissionInFlightAndKeepsThem) {
  constexpr int kInFlight = 20;
  // Sized beforehand so that each client thread writes to an element of its own and needs no lock.
  // It stands outside the block because it is read after the server has gone.
  std::vector<Reply> replies(kInFlight);
  {
    ServerProcess server(db_, {"--verify-threads", "1", "--stop-time", "30"});
    ASSERT_NE(server.port(), 0);
    // The one worker held still, so that every submission waits in the pool
    // when the stop comes.
    const std::vector<pid_t> workers = server.Workers();
    ASSERT_EQ(workers.size(), 1U);
    ASSERT_EQ(::kill(workers[0], SIGSTOP), 0);
    std::vector<std::thread> clients;
    for (int i = 0; i < kInFlight; ++i) {
      // i is captured by value since the loop changes it; the rest, by reference, outlives the
      // threads joined below.
      clients.emplace_back([&, i] {
        const std::string& name = kTaken[static_cast<std::size_t>(i) % kTaken.size()];
        replies[static_cast<std::size_t>(i)] =
            server.Send(Post("/api/games?name=Spelare", Fixture(name)));
      });
    }
    int waiting = 0;
    // The worker held still may already have a submission in hand, so queued and busy are added:
    // 19 + 1 makes 20. The loop gives up after 3000 tries, some 30 seconds of sleep, and the check
    // after it then fails.
    for (int wait = 0; wait < 3000 && waiting != kInFlight; ++wait) {
      const std::string metrics = server.Send(Get("/metrics")).body;
      const std::string queued = Figure(metrics, "ormen_verify_queue_depth");
      const std::string busy = Figure(metrics, "ormen_verify_busy_workers");
      if (!queued.empty() && !busy.empty()) waiting = std::stoi(queued) + std::stoi(busy);
      if (waiting != kInFlight) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(waiting, kInFlight);
    // The stop is sent before the worker is let go. The other way round, games could be finished
    // before the stop and the test would no longer show what happens to waiting ones.
    ASSERT_EQ(::kill(server.pid(), SIGTERM), 0);
    ::kill(workers[0], SIGCONT);
    // Joined before the server is waited for, so each client has its answer, or its failure, by
    // the time the replies are read.
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(server.Stop(0), 0);
  }
  std::set<long> created;
  for (const Reply& reply : replies) {
    EXPECT_TRUE(reply.status == 201 || reply.status == 200) << reply.status << reply.body;
    if (reply.status == 201) created.insert(Json::parse(reply.body)["id"].get<long>());
  }
  // Twenty submissions of seven games: six are sent three times and the last twice. Each game must
  // give one 201 with its own id, and the other thirteen answers are 200.
  EXPECT_EQ(created.size(), kTaken.size());
  std::string integrity;
  EXPECT_EQ(RunSql(db_, "PRAGMA integrity_check", &integrity), "");
  EXPECT_EQ(integrity, "ok");
  // A new server on the same file shows that the games are on disk and not just in the stopped
  // server's memory.
  ServerProcess again(db_);
  ASSERT_NE(again.port(), 0);
  std::set<long> listed;
  for (const char* table : {"latt", "mellan", "svar", "extrem"}) {
    const Json entries = again.Ask(std::string("/api/tables/") + table)["entries"];
    for (const Json& entry : entries) listed.insert(entry["id"].get<long>());
  }
  // Equal both ways: each id that was answered with 201 is in a table, and no table holds a game
  // that no client was told of.
  EXPECT_EQ(listed, created);
  EXPECT_EQ(again.Stop(), 0);
}

}  // namespace
}  // namespace ormen::world
