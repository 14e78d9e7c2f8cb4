// The world table's storage: every verified game, once, and the tables read
// from them. Two stores keep it (SQLite, one file; PostgreSQL, shared by
// several servers); both behave alike, as the same tests show.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ormen::world {

// A game the server has verified, ready to keep.
struct NewEntry {
  std::int16_t difficulty = 0;  // 1 Lätt, 2 Mellan, 3 Svår, 5 Extrem
  std::string name;             // UTF-8, already through the game's name rules
  std::int16_t score = 0;
  std::int16_t stage = 0;
  std::int64_t frames = 0;
  std::string language;   // "sv", "en": the replay's
  std::string game_hash;  // lower-case hex SHA-256 of what decides the game
  std::string replay;     // the replay file as sent
};

// A kept game as the tables show it.
struct Entry {
  std::int64_t id = 0;
  std::int16_t difficulty = 0;
  std::string name;
  std::int16_t score = 0;
  std::int16_t stage = 0;
  std::int64_t frames = 0;
  std::string language;
  std::string date;  // when it was kept, UTC, "2027-01-03T02:53:00Z"
  bool hidden = false;
};

enum class StoreStatus {
  kOk,
  kUnavailable,  // the database cannot be reached or written now: try again later
};

struct AddResult {
  StoreStatus status = StoreStatus::kOk;
  Entry entry;            // the kept entry (the earlier one when the game was kept before)
  bool created = false;   // false: the same game (its game_hash) was kept before
  std::int64_t rank = 0;  // its place in its Difficulty's table, from 1 (0: hidden)
};

// The ranking is the game's own: a higher score first; between equal
// scores the one kept earlier (the smaller id) first, as a new equal score
// enters the game's table below the old ones. Hidden entries keep their
// place in the store but are left out of the tables and ranks.
class WorldStore {
 public:
  virtual ~WorldStore() = default;

  // Keeps `entry` unless a game with its game_hash is kept already. Returns
  // once the entry is durable (committed and synced); several callers at
  // once share one commit. Safe to call from many threads.
  virtual AddResult Add(const NewEntry& entry) = 0;

  // The visible entries of a Difficulty in ranking order, `limit` of them
  // from `offset`. Empty when the store is unavailable (`status` says so).
  virtual std::vector<Entry> Table(std::int16_t difficulty, int limit, int offset,
                                   StoreStatus& status) = 0;

  // A change count of a Difficulty's table: it differs after any entry of
  // it is added, hidden or shown (for ETags and caches).
  virtual std::optional<std::int64_t> TableVersion(std::int16_t difficulty) = 0;

  virtual std::optional<Entry> Find(std::int64_t id) = 0;
  virtual std::optional<std::string> ReplayOf(std::int64_t id) = 0;
  // The entry's place among the visible ones of its Difficulty, from 1; 0
  // for a hidden entry.
  virtual std::int64_t RankOf(const Entry& entry) = 0;

  // Hides or shows an entry again; false when there is no such entry.
  virtual bool SetHidden(std::int64_t id, bool hidden) = 0;

  // Every kept entry with its replay, in id order (for re-verifying all).
  // False when the store could not be read to the end (the database went
  // away part-way): what was visited is then not everything.
  virtual bool ForEach(
      const std::function<void(const Entry&, const std::string& replay)>& visit) = 0;
};

// Opens the store `location` names: "postgresql://..." (or "postgres://")
// for PostgreSQL, else the path of a SQLite file (made when missing). It
// brings the schema up to this version, waiting for another server doing
// the same; it refuses a database made by a newer version. Null with a
// one-line `error` when it cannot.
std::unique_ptr<WorldStore> OpenWorldStore(const std::string& location, std::string& error);

}  // namespace ormen::world
