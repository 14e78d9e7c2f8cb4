// The seven built-in food pictures, as the lines of values ReadSprites puts
// into the SpriteBank: each a 9x9 image block of 38 words.
#pragma once

#include <array>
#include <cstdint>

#include "core/game.h"

namespace ormen {

inline constexpr int kSpriteCount = 7;
using SpriteLine = std::array<std::int16_t, kSpriteWords>;

extern const std::array<SpriteLine, kSpriteCount> kSpriteData;

}  // namespace ormen
