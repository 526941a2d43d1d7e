#pragma once
// The recogniser's word segments turned into timed words for captions.
#include <string>
#include <string_view>
#include <vector>

#include "Core/AI/ProviderAvailability.h"
#include "Core/AI/TimedText.h"

namespace pictrove::SpeechWords {

// One segment of a recognised utterance, in seconds from the recording's start.
struct Segment {
  std::string word;
  double start = 0;
  double end = 0;
};

// Sentence marks, silences and noises ("<s>", "</s>", "<sil>", "[NOISE]",
// "+SPN+"), which are no words.
bool isFiller(std::string_view word);

// "read(2)" is the dictionary's second way to say "read": the word is "read".
std::string withoutVariantMark(std::string_view word);

// One timed item per spoken word, fillers dropped and variant marks removed;
// an end before its start is raised to the start.
std::vector<TimedText> timedWords(const std::vector<Segment>& segments);

// The only language the installed model speaks.
inline constexpr std::string_view modelLanguage = "en";

// Whether the speech model can serve a locale: it is installed and the
// locale's language (the code before "-" or "_") is the model's, or it is
// the C locale, which speaks English. The name is
// the locale language's display name, told when it isn't served.
ProviderAvailability availability(bool modelInstalled, std::string_view localeName, std::string languageName);

}  // namespace pictrove::SpeechWords
