// The built-in languages the tests name: English is the language of the
// catalogue "en" (po/en.po), found among the catalogues as the game finds it.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "platform/machine/language.h"

namespace ormen {

inline Language English() {
  const std::optional<Language> english = LanguageOfCode("en");
  EXPECT_TRUE(english.has_value()) << "no catalogue po/en.po is built in";
  return english.value_or(Language::kSwedish);
}

}  // namespace ormen
