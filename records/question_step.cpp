// The keys that answer the question after a game.
#include "records/question_step.h"

#include "core/keys.h"
#include "platform/machine/translation.h"

namespace ormen {

namespace {

// A key with A to Z lowered. Only ordinary keys are lowered: an extended
// key keeps its scan code, so that Left (NUL and "K") stays Left.
Text LoweredKey(Text key) {
  if (key.size() == 1) key[0] = LowerAsciiLetter(key[0]);
  return key;
}

}  // namespace

Text YesKey(Language language) {
  // TRANSLATORS: the key (one letter, lower case) that answers yes to "Vill du spela igen?".
  return LoweredKey(Translated(language, "j"));
}

Text NoKey(Language language) {
  // TRANSLATORS: the key (one letter, lower case) that answers no to "Vill du spela igen?".
  return LoweredKey(Translated(language, "n"));
}

QuestionAnswer QuestionStep(const Text& key, Language language) {
  const Text lowered = LoweredKey(key);
  if (lowered == kAltF4Key) return QuestionAnswer::QuitAtOnce;
  if (lowered == NoKey(language) || lowered == kEscKey) return QuestionAnswer::BackToMenu;
  if (lowered == YesKey(language) || lowered == kEnterKey) return QuestionAnswer::PlayAgain;
  return QuestionAnswer::None;
}

}  // namespace ormen
