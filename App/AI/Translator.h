#pragma once
// Translation on this computer: the installed translation modes, which
// language a text is in, and one translation run. Everything here blocks, so
// it runs away from the main thread.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/AI/LanguageGuess.h"
#include "Core/AI/TranslationPairs.h"

namespace pictrove {

class Translator {
 public:
  struct Failure {
    std::string description;
  };

  // The folder of the translator's modes and the translator's program.
  std::filesystem::path modesFolder = "/usr/share/apertium/modes";
  std::filesystem::path program = "/usr/bin/apertium";
  std::chrono::milliseconds timeLimit{30'000};

  // The pairs of the modes installed now; none when the folder is missing.
  std::vector<TranslationPair> installedPairs() const;

  // The translated text. The text goes on standard input and the program
  // runs in a process group of its own, stopped at the time limit.
  std::variant<std::string, Failure> translate(const std::string& text, const TranslationPair& pair) const;
  // Through each mode of `route` in turn, each one's output the next one's input.
  std::variant<std::string, Failure> translate(const std::string& text, const std::vector<TranslationPair>& route) const;
};

namespace LanguageDetector {

// Every language the detector knows, the likeliest first, by base language
// code ("en"); empty when the text is too short or the detector's profiles
// are missing.
std::vector<LanguageGuess> ranked(const std::string& text);

// The language of the text for a translation into `target` with these pairs
// (TextLanguage::choose of the ranked guesses).
std::optional<std::string> detect(const std::string& text, const std::string& target,
                                  const std::vector<TranslationPair>& pairs);

}  // namespace LanguageDetector

}  // namespace pictrove
