// The game's icon: the apple of the title show as a small pixel picture,
// drawn at any whole multiple of its size (the window takes it at 64x64).
#pragma once

#include <cstdint>
#include <vector>

namespace ormen {

inline constexpr int kWindowIconSize = 16;

// The icon at `scale` times 16x16 pixels, rows top first, 0xAARRGGBB with
// a transparent background.
std::vector<std::uint32_t> WindowIconArgb(int scale);

}  // namespace ormen
