// The colour registers as the VGA sets them at a mode switch.
#pragma once

#include <array>

#include "platform/machine/rgb.h"

namespace ormen {

// All 256 registers: the 16 standard colours, a grey ramp (16 to 31), the
// hue circles of three intensities in three saturations (32 to 247) and
// black (248 to 255).
std::array<Rgb, 256> DefaultColourRegisters();

}  // namespace ormen
