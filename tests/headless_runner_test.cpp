// The headless runner's command line as a user meets it: a key file it
// cannot read and options it does not know are told and end with status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/play_dir.h"

namespace ormen {
namespace {

struct Outcome {
  int status = -1;
  std::string output;  // standard output and error together
};

Outcome RunRunner(const std::string& arguments) {
  Outcome outcome;
  const std::string command = std::string(ORMEN_HEADLESS_RUNNER) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    outcome.output.append(buffer, got);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(HeadlessRunner, TellsWhatItCannotDoAndEndsWithStatusTwo) {
  testing::PlayDir dir;
  std::filesystem::create_directory("keys.d");
  struct Case {
    const char* arguments;
    const char* told;
  };
  for (const Case& c : {Case{"--keys keys.d --frames 10", "cannot read the key file keys.d"},
                        Case{"--keys missing.txt --frames 10", "cannot read the key file missing.txt"},
                        Case{"--bogus", "unknown option --bogus"},
                        Case{"--bogus 5", "unknown option --bogus"},
                        Case{"--frames", "missing value after --frames"},
                        Case{"--frames ten", "--frames needs a whole number, not ten"}}) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = RunRunner(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.output.find(c.told), std::string::npos) << outcome.output;
  }
}

TEST(HeadlessRunner, RunsAKeyFileToItsEnd) {
  testing::PlayDir dir;
  dir.Write("keys.txt", "# to the menu and out\n600 a\n");
  const Outcome outcome = RunRunner("--keys keys.txt --frames 5000");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("ended: exit status 0"), std::string::npos) << outcome.output;
}

}  // namespace
}  // namespace ormen
