#pragma once
#include <string>

namespace pictrove {

// One language a detector thinks a text may be in, and how far the text lies
// from that language's profile: the smaller, the likelier.
struct LanguageGuess {
  std::string language;  // a base language code ("es")
  long distance = 0;

  friend bool operator==(const LanguageGuess&, const LanguageGuess&) = default;
};

}  // namespace pictrove
