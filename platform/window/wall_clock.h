// The time of day as a window's game reads it: the local time since
// midnight, in seconds with hundredths, as the PC's clock gives it.
#pragma once

namespace ormen {

// Seconds since local midnight (0 to 86399.99); a leap second reads as 59.
double LocalSecondsOfDay();

}  // namespace ormen
