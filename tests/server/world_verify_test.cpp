// The verifier of submitted replays: the kept fixtures verify, a changed one
// does not (with the check's own words), what the table takes no game from
// is refused with a reason; the game hash follows what decides the game and
// not its names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/verify.h"
#include "server/worker_protocol.h"
#include "tests/server/replay_fixture.h"

#ifndef ORMEN_TEST_DATA_DIR
#error "ORMEN_TEST_DATA_DIR (tests/data) is set by server/verify.cmake"
#endif

namespace ormen::world {
namespace {

// Feeds replay texts to VerifySubmission in the test's own process and compares the verdict's
// kind, reasons, claimed figures and game hash with what is expected. Most inputs are a kept
// fixture with one piece of text swapped by Changed, so a difference in the verdict can be traced
// to that one edit. The tests share no state and can run in any order. The last one plays no game:
// it sends a hand-made verdict and a request through the worker protocol's encoding and back, and
// checks that damaged frames are rejected.
std::string Fixture(const std::string& name) { return testing::ReplayFixture(name); }

// `text` with its first `from` made `to`; the test fails when there is none.
std::string Changed(std::string text, const std::string& from, const std::string& to) {
  // Only the first match is replaced, so `from` must be long enough to hit the intended line. A
  // miss is reported with EXPECT because ASSERT needs a function returning void; the text then
  // comes back unchanged, and the check before replace() keeps it from throwing on npos.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The tests below rely on this file's exact text: "score 175", "frames 9365", "key 150 \x00H", the
// random start and even its line count (the 109 in a reason). Replacing the fixture means revising
// those numbers too.
const char* const kBase = "latt-stages-1-to-4-wall.txt";

TEST(WorldVerify, EveryKeptGameThatEndedVerifies) {
  for (const char* file :
       {"extrem-esc.txt", "extrem-stages-1-to-8-frame.txt", "latt-sigcont-focus-frame.txt",
        "latt-stages-1-to-4-wall.txt", "mellan-pause-focus-self.txt", "svar-self-no-points.txt",
        "svar-stages-1-to-3-alt-f4.txt"}) {
    SCOPED_TRACE(file);
    const std::string text = Fixture(file);
    // The replay's own claims serve as the expected values, so a fixture can be added to the list
    // without writing its figures here.
    const ReplayReading reading = ReadReplay(text);
    ASSERT_TRUE(reading.ok);
    const Verdict verdict = VerifySubmission(text, {});
    EXPECT_EQ(verdict.kind, VerdictKind::kVerified);
    EXPECT_TRUE(verdict.reasons.empty());
    EXPECT_EQ(verdict.difficulty, reading.replay.difficulty);
    EXPECT_EQ(verdict.score, reading.replay.score);
    EXPECT_EQ(verdict.stage, reading.replay.stage);
    EXPECT_EQ(verdict.frames, reading.replay.frames);
    EXPECT_EQ(verdict.language, "sv");
    EXPECT_EQ(verdict.game_hash.size(), 64u);
    // With the length check above, this pins the hash to 64 lower-case hex digits: npos means no
    // other character was found.
    EXPECT_EQ(verdict.game_hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(verdict.name, "");
  }
  const Verdict base = VerifySubmission(Fixture(kBase), {});
  // Literal figures for one game. The loop compares two readings of the same text, and would not
  // notice if both were wrong in the same way.
  EXPECT_EQ(base.difficulty, 1);
  EXPECT_EQ(base.score, 175);
  EXPECT_EQ(base.stage, 4);
  EXPECT_EQ(base.frames, 9365);
}

struct Submission {
  const char* what;
  std::string body;
  VerdictKind kind;
  std::vector<std::string> reasons;  // all of them, in order
};

TEST(WorldVerify, ChangedAndRefusedReplaysSayWhy) {
  const std::string base = Fixture(kBase);
  VerifyLimits limits;
  // In a kNotVerified reason the played value comes first and the claimed one second. A refusal
  // gathers its reasons: wrong version and difficulty 4 together give two, version first. The
  // oversized body is 4 << 20 = 4194304 bytes plus one, just past the limit.
  const std::vector<Submission> submissions = {
      {"a score the game did not reach",
       Changed(base, "score 175", "score 180"),
       VerdictKind::kNotVerified,
       {"score 175, the replay says 180"}},
      {"frames it did not last",
       Changed(base, "frames 9365", "frames 9366"),
       VerdictKind::kNotVerified,
       {"frames 9365, the replay says 9366"}},
      {"a table it did not enter",
       Changed(base, "table yes", "table no"),
       VerdictKind::kNotVerified,
       {"table yes, the replay says no"}},
      {"version",
       Changed(base, "version 2.01", "version 2.00"),
       VerdictKind::kRefused,
       {"recorded by version 2.00, played by 2.01"}},
      {"cut",
       Fixture("mellan-cut.txt"),
       VerdictKind::kRefused,
       {"the game was cut in its middle (cut yes)"}},
      {"difficulty 4",
       Changed(base, "difficulty 1", "difficulty 4"),
       VerdictKind::kRefused,
       {"difficulty 4 has no world table"}},
      {"several at once",
       Changed(Changed(base, "version 2.01", "version x"), "difficulty 1", "difficulty 4"),
       VerdictKind::kRefused,
       {"recorded by version x, played by 2.01", "difficulty 4 has no world table"}},
      // The reader's words, after the line they are about.
      {"garbage",
       "GET / HTTP/1.1\r\n\r\n",
       VerdictKind::kRefused,
       {"1: not a replay: the first line must be \"ormen-replay 1\""}},
      {"larger than any replay",
       std::string((std::size_t{4} << 20) + 1, 'x'),
       VerdictKind::kRefused,
       {"too large for a replay (4194305 bytes, at most 4194304)"}},
      {"empty",
       "",
       VerdictKind::kRefused,
       {"1: not a replay: the first line must be \"ormen-replay 1\""}},
      {"no end",
       Changed(base, "\nend\n", "\n"),
       VerdictKind::kRefused,
       {"109: the file ends without \"end\""}},
  };
  for (const Submission& submission : submissions) {
    SCOPED_TRACE(submission.what);
    const Verdict verdict = VerifySubmission(submission.body, limits);
    EXPECT_EQ(verdict.kind, submission.kind);
    // Whole vectors are compared, so an extra, missing or reordered reason fails as well as a
    // changed word.
    EXPECT_EQ(verdict.reasons, submission.reasons);
  }
}

// The words are those ormen-headless --verify prints for the same files.
TEST(WorldVerify, AChangedKeyOrStartPlaysAnotherGame) {
  const std::string base = Fixture(kBase);
  // The edits touch only the input, while the replay still claims 175 points, stage 4 and 9365
  // frames. Turning the key at 150 from up (H) to down (P) ends the game at frame 270, so all
  // three claims fail and the 95 keys left over are reported too.
  const std::vector<Submission> submissions = {
      {"a key turned the other way",
       Changed(base, "key 150 \\x00H", "key 150 \\x00P"),
       VerdictKind::kNotVerified,
       {"score 5, the replay says 175", "stage 1, the replay says 4",
        "frames 270, the replay says 9365", "95 keys after the game's end"}},
      {"a key pressed later",
       Changed(base, "key 1005 \\x00M", "key 1040 \\x00M"),
       VerdictKind::kNotVerified,
       {"score 25, the replay says 175", "stage 1, the replay says 4",
        "frames 1620, the replay says 9365", "83 keys after the game's end"}},
      {"another random start",
       Changed(base, "random 9e1a604892ed899b", "random 9e1a604892ed899c"),
       VerdictKind::kNotVerified,
       {"score 5, the replay says 175", "stage 1, the replay says 4",
        "frames 2151, the replay says 9365", "75 keys after the game's end"}},
  };
  for (const Submission& submission : submissions) {
    SCOPED_TRACE(submission.what);
    const Verdict verdict = VerifySubmission(submission.body, {});
    EXPECT_EQ(verdict.kind, submission.kind);
    EXPECT_EQ(verdict.reasons, submission.reasons);
    EXPECT_EQ(verdict.score, 175);  // what the replay claims
  }
}

TEST(WorldVerify, TheLongestGameIsASetting) {
  const std::string base = Fixture(kBase);
  // The limit is inclusive: a game of 9365 frames passes at 9365 and is refused at 9364.
  EXPECT_EQ(VerifySubmission(base, {.longest_game_frames = 9365}).kind, VerdictKind::kVerified);
  const Verdict verdict = VerifySubmission(base, {.longest_game_frames = 9364});
  EXPECT_EQ(verdict.kind, VerdictKind::kRefused);
  EXPECT_EQ(verdict.reasons, std::vector<std::string>{"frames 9365, at most 9364"});
  EXPECT_EQ(kDefaultLongestGameFrames, 432000);
  // The claimed length is what meets the limit here: the keys still play a game of 9365 frames,
  // yet the reason names 432001.
  EXPECT_EQ(VerifySubmission(Changed(base, "frames 9365", "frames 432001"), {}).reasons,
            std::vector<std::string>{"frames 432001, at most 432000"});
}

TEST(WorldVerify, TheHashIgnoresNamesAndLineEndsButNotAKey) {
  const std::string base = Fixture(kBase);
  const std::string hash = VerifySubmission(base, {}).game_hash;
  // Names shown beside the playfield do not change where the game goes.
  const std::string named =
      Changed(base, "highscores 0 0 0 0 0 0 0 0 0 0\n",
              "highscores 0 0 0 0 0 0 0 0 0 0\nnames Kalle Anna WWWWWWWWWWWWWWWW \\x20 \\x20 "
              "\\x20 \\x20 \\x20 \\x20 \\x20\n");
  // Checked first so that a mistake in the inserted line, which needs ten names to match the ten
  // scores, shows up with the reader's own error.
  ASSERT_TRUE(ReadReplay(named).ok) << ReadReplay(named).error;
  const Verdict named_verdict = VerifySubmission(named, {});
  EXPECT_EQ(named_verdict.kind, VerdictKind::kVerified);
  EXPECT_EQ(named_verdict.game_hash, hash);
  std::string crlf;
  // Each line feed becomes two characters and the rest are copied, so the bytes differ on every
  // line while the game stays the same.
  for (const char c : base) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(VerifySubmission(crlf, {}).game_hash, hash);
  EXPECT_NE(VerifySubmission(Changed(base, "key 150 \\x00H", "key 150 \\x00P"), {}).game_hash,
            hash);
  // Same key, moved by one: the time of a key press counts towards the hash, not just which key it
  // was.
  EXPECT_NE(VerifySubmission(Changed(base, "key 150 ", "key 151 "), {}).game_hash, hash);
  EXPECT_NE(VerifySubmission(Fixture("extrem-esc.txt"), {}).game_hash, hash);
}

TEST(WorldVerify, WorkerFramesCarryTheVerdictWhole) {
  WorkerReply reply;
  reply.leaving = true;
  // The values are given by position and must follow the order of Verdict's members. The negative
  // score shows that the sign survives, and the name holds a letter outside ASCII, so its bytes
  // outnumber its letters.
  reply.verdict = {VerdictKind::kNotVerified,
                   {"score 1, the replay says 2", "x"},
                   5,
                   -3,
                   8,
                   432000,
                   "en",
                   std::string(64, 'a'),
                   "Åsa"};
  WorkerReply back;
  ASSERT_TRUE(DecodeReply(EncodeReply(reply), back));
  EXPECT_EQ(back.leaving, true);
  EXPECT_EQ(back.verdict.kind, reply.verdict.kind);
  EXPECT_EQ(back.verdict.reasons, reply.verdict.reasons);
  EXPECT_EQ(back.verdict.score, -3);
  EXPECT_EQ(back.verdict.frames, 432000);
  EXPECT_EQ(back.verdict.game_hash, reply.verdict.game_hash);
  EXPECT_EQ(back.verdict.name, "Åsa");
  const std::string encoded = EncodeReply(reply);
  // Every shorter prefix, from the empty one to one byte short, must be rejected; the extra byte
  // tried afterwards shows that a reply has to end exactly where its data does. `back` is not read
  // again after this, since a failed decode may leave anything in it.
  for (std::size_t size = 0; size < encoded.size(); ++size)
    EXPECT_FALSE(DecodeReply(encoded.substr(0, size), back)) << size;
  EXPECT_FALSE(DecodeReply(encoded + "x", back));

  // 77 differs from the default limit, so a decoder that dropped the field and left the default in
  // place would be caught.
  WorkerRequest request{{.longest_game_frames = 77}, "ormen-replay 1\n"};
  WorkerRequest request_back;
  ASSERT_TRUE(DecodeRequest(EncodeRequest(request), request_back));
  EXPECT_EQ(request_back.limits.longest_game_frames, 77);
  EXPECT_EQ(request_back.body, request.body);
  EXPECT_FALSE(DecodeRequest("\x02", request_back));
}

}  // namespace
}  // namespace ormen::world
