// Writes real games for the server's checks under load to a folder: the
// player bot plays whole sessions (tests/server/bot_games.h) and each game of
// the wanted length is kept as game-N.txt, as the game wrote its replay.
//
//   build/make_games --out DIR [--count N] [--shortest FRAMES] [--longest FRAMES]
//                    [--first-session N] [--processes N]
//
// --count: games to write (default 200); --shortest, --longest: their
// length (default 1 to 15 minutes at 60 frames a second); --first-session:
// where the sessions' numbers start, so that two folders hold different
// games (default 0); --processes: sessions played at once (default: the
// cores).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/server/bot_games.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  ormen::world::testing::BotGameSettings settings;
  settings.count = 200;
  settings.shortest = ormen::world::testing::kShortestBenchGame;
  settings.longest = ormen::world::testing::kLongestBenchGame;
  settings.processes = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "make_games: %s needs a value\n", option.c_str());
      return 2;
    }
    const char* value = argv[++i];
    if (option == "--out") {
      out = value;
    } else if (option == "--count") {
      settings.count = std::atoi(value);
    } else if (option == "--shortest") {
      settings.shortest = std::atol(value);
    } else if (option == "--longest") {
      settings.longest = std::atol(value);
    } else if (option == "--first-session") {
      settings.first_session = std::atoi(value);
    } else if (option == "--processes") {
      settings.processes = std::atoi(value);
    } else {
      std::fprintf(stderr, "make_games: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (out.empty() || settings.count <= 0) {
    std::fprintf(stderr,
                 "usage: make_games --out DIR [--count N] [--shortest FRAMES] [--longest FRAMES] "
                 "[--first-session N] [--processes N]\n");
    return 2;
  }
  out = fs::absolute(out).string();
  const std::vector<std::string> games = ormen::world::testing::PlayBotGames(settings);
  ormen::world::testing::KeepGames(games, out);
  std::printf("make_games: %zu games in %s\n", games.size(), out.c_str());
  return games.size() == static_cast<std::size_t>(settings.count) ? 0 : 1;
}
