// Headless displays for checks of replays, one that waits for every frame
// and one that counts the frames it lets a wait for a key pass at once: a
// check plays the same either way.
#pragma once

#include "platform/headless/headless_display.h"

namespace ormen::testing {

// Lets no frame pass unwaited: a check as it plays frame by frame.
class SteppingDisplay : public HeadlessDisplay {
 public:
  using HeadlessDisplay::HeadlessDisplay;

 protected:
  long SkipFrames(long /*frames*/) override { return 0; }
};

// The headless display as it is, counting the frames it let pass at once.
class SkippingDisplay : public HeadlessDisplay {
 public:
  using HeadlessDisplay::HeadlessDisplay;
  long skipped = 0;

 protected:
  long SkipFrames(long frames) override {
    const long passed = HeadlessDisplay::SkipFrames(frames);
    skipped += passed;
    return passed;
  }
};

}  // namespace ormen::testing
