// The kept games of tests/data/replays, as the server's tests send them.
#pragma once

#include <string>

#include "tests/support/play_dir.h"

#ifndef ORMEN_TEST_DATA_DIR
#error "ORMEN_TEST_DATA_DIR (tests/data) is set by the test's .cmake"
#endif

namespace ormen::world::testing {

// The bytes of the fixture `name` ("" when there is none).
inline std::string ReplayFixture(const std::string& name) {
  return ::ormen::testing::ReadWholeFile(std::string(ORMEN_TEST_DATA_DIR) + "/replays/" + name);
}

}  // namespace ormen::world::testing
