// A name given from outside goes through the game's own name entry: what it
// types is kept (with its first letter made a capital), anything it would
// not type refuses the name with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/name_rules.h"

namespace ormen {
namespace {

struct Name {
  const char* given;
  const char* kept;  // "" when refused
};

TEST(NameRules, NamesGoThroughTheGamesNameEntry) {
  const std::vector<Name> names = {
      {"anna", "Anna"},
      {"Anna", "Anna"},
      {"kalle anka", "Kalle anka"},
      {"björn", "Björn"},
      {"åsa", "åsa"},  // the entry capitalises only a to z
      {"Anna  ", "Anna"},
      {" x", " x"},
      {"abcdefghijklmnop", "Abcdefghijklmnop"},
      {"abcdefghijklmnopq", ""},
      {"", ""},
      {"   ", ""},
      {"Åsa", ""},  // the entry takes no capital Å, Ä, Ö
      {"Öl", ""},
      {"zoë", ""},
      {"a\tb", ""},
      {"a\bb", ""},
      {"a\rb", ""},
      {"\x1b[31m", ""},
      {"a\x01", ""},
      {"<b>x</b>", ""},
      {"&amp;", ""},
      {"x'); DROP TABLE", ""},
      {"\xff", ""},
      {"\xc3", ""},
      {"\xe2\x98\xba", ""},  // U+263A, byte 1 of code page 437
      {"\xf0\x9f\x90\x8d", ""},
      {"1337", ""},
  };
  for (const Name& name : names) {
    SCOPED_TRACE(name.given);
    std::string error;
    const std::string kept = NameByGameRules(name.given, error);
    EXPECT_EQ(kept, name.kept);
    EXPECT_EQ(error.empty(), *name.kept != '\0') << error;
  }
  std::string error;
  EXPECT_EQ(NameByGameRules(std::string("a\0b", 3), error), "");
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace ormen
