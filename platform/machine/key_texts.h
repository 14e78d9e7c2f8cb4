// How the keyboard's keys come as KeyTexts, for the window that makes them
// and the game that reads them: one character for an ordinary key, the
// character with code 0 and then the PC scan code for an extended key.
#pragma once

#include "platform/machine/text.h"

namespace ormen {

// The PC scan codes of the extended keys the game knows.
inline constexpr char kScanUp = 72;     // 'H'
inline constexpr char kScanLeft = 75;   // 'K'
inline constexpr char kScanRight = 77;  // 'M'
inline constexpr char kScanDown = 80;   // 'P'
// F1 to F10 are 59 to 68; with Alt held, 104 to 113 (Alt+F4 is 107).
inline constexpr char kScanF1 = 59;
inline constexpr char kScanAltF1 = 104;
inline constexpr char kScanAltF4 = 107;

// The KeyText of an extended key.
inline Text ExtendedKey(char scan_code) { return Text(1, '\0') + scan_code; }

inline const Text kEnterKey = "\r";
inline const Text kEscKey = "\x1b";
inline const Text kUpKey = ExtendedKey(kScanUp);
inline const Text kLeftKey = ExtendedKey(kScanLeft);
inline const Text kRightKey = ExtendedKey(kScanRight);
inline const Text kDownKey = ExtendedKey(kScanDown);
inline const Text kAltF4Key = ExtendedKey(kScanAltF4);

}  // namespace ormen
