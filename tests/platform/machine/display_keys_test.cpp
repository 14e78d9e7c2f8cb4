// The key queue: polling, waiting for a character, extended keys, the
// queue's capacity and the frame-by-frame wait of a polling loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless/headless_display.h"

namespace ormen {
namespace {

const std::string kUp("\0H", 2);

TEST(PollKey, AnExtendedKeyIsOneTextOfTwoCharacters) {
  HeadlessDisplay display;
  display.QueueKey(kUp);
  const Text key = display.PollKey();
  ASSERT_EQ(key.size(), 2U);
  EXPECT_EQ(key[0], '\0');
  EXPECT_EQ(key[1], 72);
  EXPECT_EQ(display.PollKey(), "");
}

TEST(PollKey, KeysComeOldestFirst) {
  HeadlessDisplay display;
  for (const char* key : {"a", "\r", "\x1b", "5"}) display.QueueKey(key);
  for (const char* key : {"a", "\r", "\x1b", "5"}) EXPECT_EQ(display.PollKey(), key);
  EXPECT_EQ(display.Frame(), 0);
}

TEST(PollKey, NothingTypedReturnsEmptyAtOnce) {
  HeadlessDisplay display;
  display.SetVideoMode(VideoMode::Mode640x480x16);
  EXPECT_EQ(display.PollKey(), "");
  EXPECT_EQ(display.Frame(), 0);
  // Polls with frames between them never wait.
  for (int i = 0; i < 5; ++i) {
    display.WaitVerticalRetrace();
    EXPECT_EQ(display.PollKey(), "");
  }
  EXPECT_EQ(display.Frame(), 5);
}

TEST(PollKey, ASecondEmptyPollWaitsForTheNextFrame) {
  HeadlessDisplay display;
  EXPECT_EQ(display.PollKey(), "");
  EXPECT_EQ(display.PollKey(), "");
  EXPECT_EQ(display.Frame(), 1);
  EXPECT_EQ(display.PollKey(), "");
  EXPECT_EQ(display.Frame(), 2);
  // A key taken resets the rule: the next empty poll returns at once.
  display.QueueKey("x");
  EXPECT_EQ(display.PollKey(), "x");
  EXPECT_EQ(display.PollKey(), "");
  EXPECT_EQ(display.Frame(), 2);
}

TEST(PollKey, TheQueueDropsKeysPastItsCapacity) {
  HeadlessDisplay display;
  for (int i = 0; i < kKeyQueueCapacity + 1; ++i)
    display.QueueKey(std::string(1, static_cast<char>('a' + i)));
  for (int i = 0; i < kKeyQueueCapacity; ++i)
    EXPECT_EQ(display.PollKey(), std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(display.PollKey(), "");
  EXPECT_EQ(kKeyQueueCapacity, 16);
  // Room again once keys have been read.
  display.QueueKey("z");
  EXPECT_EQ(display.PollKey(), "z");
}

TEST(WaitKeyChar, AnExtendedKeyComesInTwoCalls) {
  HeadlessDisplay display;
  display.QueueKey(kUp);
  display.QueueKey("q");
  EXPECT_EQ(display.WaitKeyChar(), '\0');
  EXPECT_EQ(display.WaitKeyChar(), 'H');
  EXPECT_EQ(display.WaitKeyChar(), 'q');
  EXPECT_EQ(display.Frame(), 0);
}

TEST(WaitKeyChar, WaitsFrameByFrameForAKey) {
  for (long frame : {1L, 2L, 7L}) {
    HeadlessDisplay display;
    display.SetVideoMode(VideoMode::Mode640x480x16);
    display.QueueKeyAt(frame, Cp437("ö"));
    EXPECT_EQ(display.WaitKeyChar(), '\x94');
    EXPECT_EQ(display.Frame(), frame);
  }
}

// A loop that waits for a key the way the game does: PollKey until a key.
TEST(PollKey, APollingLoopWaitsFrameByFrameUntilTheKeyArrives) {
  for (long key_frame : {0L, 1L, 2L, 3L, 10L, 100L}) {
    SCOPED_TRACE(::testing::Message() << "key at frame " << key_frame);
    HeadlessDisplay display;
    display.SetVideoMode(VideoMode::Mode640x480x16);
    bool polling = false;
    long frames_outside_polls = 0;
    display.OnFrame([&](HeadlessDisplay&) { frames_outside_polls += polling ? 0 : 1; });
    display.QueueKeyAt(key_frame, "k");
    long polls = 0;
    Text key;
    while (key.empty()) {
      polling = true;
      key = display.PollKey();
      polling = false;
      ++polls;
      ASSERT_LT(polls, 1000);
    }
    EXPECT_EQ(key, "k");
    EXPECT_GE(display.Frame(), key_frame);
    EXPECT_LE(display.Frame(), key_frame + 1);
    EXPECT_EQ(frames_outside_polls, 0);
    EXPECT_LE(display.Frame(), polls);
  }
}

TEST(DisplayKeys, AWaitForATypedKeyIsToldWhileItWaits) {
  HeadlessDisplay display;
  std::vector<bool> seen;
  display.OnFrame([&](HeadlessDisplay& d) {
    seen.push_back(d.WaitingForTypedKey());
    if (d.Frame() == 3) d.QueueKey("a");
  });
  EXPECT_FALSE(display.WaitingForTypedKey());
  EXPECT_EQ(display.WaitKeyChar(), 'a');
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(display.WaitingForTypedKey());
  // Polling for keys, as every other screen does, is no such wait.
  seen.clear();
  for (int i = 0; i < 4; ++i) display.PollKey();
  EXPECT_FALSE(seen.empty());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 0);
}

}  // namespace
}  // namespace ormen
