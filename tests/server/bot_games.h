// Real games for the server's checks under load: the player bot
// (tests/support/bot.h) plays whole sessions of the program on a headless
// display, and the replays the game keeps of them are gathered. Each session
// starts at another time of day (so other random numbers) and at the next of
// the four Difficulties with a world table, so every game differs from the
// others. Sessions run in child processes, several at once, because the
// program plays in the current directory.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "platform/headless/headless_display.h"
#include "replay/replay_format.h"
#include "tests/support/bot.h"
#include "tests/support/play_dir.h"

namespace ormen::world::testing {

// The lengths of the games the benchmarks send: 1 to 15 minutes of play.
inline constexpr long kShortestBenchGame = 60L * 60;
inline constexpr long kLongestBenchGame = 15L * 60 * 60;

struct BotGameSettings {
  int count = 100;          // games wanted
  long shortest = 0;        // frames a kept game has at least
  long longest = 1L << 40;  // and at most
  int first_session = 0;    // sessions are numbered on from here
  int processes = 8;        // sessions played at once
  long session_frames = 400000;
};

// The replays of one bot session: the program's own replays/ folder after it.
inline std::vector<std::string> PlayBotSession(int session, long frame_limit) {
  namespace fs = std::filesystem;
  std::vector<std::string> replays;
  ormen::testing::PlayDir dir;
  // The five recent names, then the Difficulty the menu starts at.
  static constexpr const char* kDifficulties[] = {"1", "2", "3", "5"};
  dir.Write("namn.dat", std::string("\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n") +
                            kDifficulties[session % 4] + "\r\n");
  {
    HeadlessDisplay display(
        {.start_time_of_day = 1000.0 + 977.0 * session, .frame_limit = frame_limit});
    ormen::testing::PlayerBot bot(display, ormen::testing::BotOptions::Everything());
    RunProgram(display);
  }
  if (fs::is_directory(dir.path() / "replays"))
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "replays"))
      replays.push_back(ormen::testing::ReadWholeFile(entry.path()));
  return replays;
}

inline bool KeptAsBotGame(const std::string& replay, const BotGameSettings& settings) {
  const ReplayReading reading = ReadReplay(replay);
  return reading.ok && !reading.replay.cut && reading.replay.frames >= settings.shortest &&
         reading.replay.frames <= settings.longest;
}

// `settings.count` distinct whole games of the wanted lengths (fewer only
// when 50 sessions a game have not made them), in the order they were made.
inline std::vector<std::string> PlayBotGames(const BotGameSettings& settings) {
  namespace fs = std::filesystem;
  const fs::path out =
      fs::temp_directory_path() / ("ormen-bot-games-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(settings.first_session));
  fs::create_directories(out);
  std::vector<std::string> games;
  const int processes = std::max(1, settings.processes);
  int session = settings.first_session;
  const int last = settings.first_session + 50 * settings.count;
  while (static_cast<int>(games.size()) < settings.count && session < last) {
    // One round: a child a session, each writing its games to a file each.
    std::vector<pid_t> children;
    const int round_start = session;
    for (int i = 0; i < processes && session < last; ++i, ++session) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        int made = 0;
        for (const std::string& replay : PlayBotSession(session, settings.session_frames)) {
          if (!KeptAsBotGame(replay, settings)) continue;
          const fs::path name =
              out / ("s" + std::to_string(session) + "-" + std::to_string(made++) + ".txt");
          const fs::path part = name.string() + ".part";
          {
            std::FILE* file = std::fopen(part.c_str(), "wb");
            if (file == nullptr) ::_exit(1);
            std::fwrite(replay.data(), 1, replay.size(), file);
            std::fclose(file);
          }
          fs::rename(part, name);
        }
        ::_exit(0);
      }
      if (pid > 0) children.push_back(pid);
    }
    for (const pid_t child : children) ::waitpid(child, nullptr, 0);
    for (int s = round_start; s < session; ++s)
      for (int made = 0;; ++made) {
        const fs::path name = out / ("s" + std::to_string(s) + "-" + std::to_string(made) + ".txt");
        if (!fs::exists(name)) break;
        if (static_cast<int>(games.size()) < settings.count)
          games.push_back(ormen::testing::ReadWholeFile(name));
      }
  }
  std::error_code ignored;
  fs::remove_all(out, ignored);
  return games;
}

// The games kept in `folder` (its game-N.txt files), none when it holds none.
inline std::vector<std::string> GamesInFolder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> games;
  if (fs::is_directory(folder))
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".txt")
        games.push_back(ormen::testing::ReadWholeFile(entry.path()));
  return games;
}

// Writes `games` to `folder` as game-0.txt, game-1.txt, ...
inline void KeepGames(const std::vector<std::string>& games, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (std::size_t i = 0; i < games.size(); ++i)
    std::ofstream(folder / ("game-" + std::to_string(i) + ".txt"), std::ios::binary) << games[i];
}

// What the benchmarks of the server use: `count` games of 1 to 15 minutes,
// read from `folder`, or played by the bot on every core and kept there
// when it holds none.
inline std::vector<std::string> BenchGames(const std::filesystem::path& folder, int count) {
  std::vector<std::string> games = GamesInFolder(folder);
  if (games.empty()) {
    BotGameSettings making;
    making.count = count;
    making.shortest = kShortestBenchGame;
    making.longest = kLongestBenchGame;
    making.processes = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    games = PlayBotGames(making);
    KeepGames(games, folder);
  }
  if (static_cast<int>(games.size()) > count) games.resize(static_cast<std::size_t>(count));
  return games;
}

}  // namespace ormen::world::testing
