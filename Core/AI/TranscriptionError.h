#pragma once
#include <string>

namespace pictrove {

// Why a recording's speech could not be turned into text, with the sentence
// the person sees.
struct TranscriptionError {
  enum class Kind { languageNotSupported, noSound, failed };
  Kind kind = Kind::failed;
  // The language's display name, or the underlying failure's sentence.
  std::string text;

  static TranscriptionError languageNotSupported(std::string languageName) {
    return {Kind::languageNotSupported, std::move(languageName)};
  }
  static TranscriptionError noSound() { return {Kind::noSound, {}}; }
  static TranscriptionError failed(std::string reason) { return {Kind::failed, std::move(reason)}; }

  std::string message() const;

  friend bool operator==(const TranscriptionError&, const TranscriptionError&) = default;
};

}  // namespace pictrove
