// The keys that answer the question after a game.
#include "records/question_step.h"

#include "core/keys.h"

namespace ormen {

namespace {

// A key with A to Z lowered. Only ordinary keys are lowered: an extended
// key keeps its scan code, so that Left (NUL and "K") stays Left.
Text LoweredKey(Text key) {
  if (key.size() == 1) key[0] = LowerAsciiLetter(key[0]);
  return key;
}

}  // namespace

QuestionAnswer QuestionStep(const Text& key) {
  const Text lowered = LoweredKey(key);
  if (lowered == kAltF4Key) return QuestionAnswer::QuitAtOnce;
  if (lowered == "n" || lowered == kEscKey) return QuestionAnswer::BackToMenu;
  if (lowered == "j" || lowered == kEnterKey) return QuestionAnswer::PlayAgain;
  return QuestionAnswer::None;
}

}  // namespace ormen
