#pragma once
// What Capture Text copies from a recognised page, and the toast it shows.
#include <string>
#include <string_view>

namespace pictrove::CapturedText {

struct Outcome {
  enum class Kind { copied, noText };
  Kind kind = Kind::noText;
  // For `copied`: what goes on the clipboard, and its short form.
  std::string text;
  std::string preview;

  static Outcome copied(std::string text, std::string preview) {
    return {Kind::copied, std::move(text), std::move(preview)};
  }
  static Outcome noText() { return {}; }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// `pageText` is the recognised page's text: the words of a line joined by
// spaces, lines separated by line feeds. Runs of white space collapse and
// empty lines go; the preview has its secrets hidden.
Outcome outcome(std::string_view pageText, int previewLength);

// The text itself when it has at most `length` characters, else the leading
// whole words that fit (or the first `length` characters) followed by "…".
std::string preview(std::string_view text, int length);

// Copied “Hello world”, or No text found.
std::string note(const Outcome& outcome);

}  // namespace pictrove::CapturedText
