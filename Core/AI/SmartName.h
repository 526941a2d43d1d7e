#pragma once
// Short file names for screenshots, suggested by a language model from the
// text read in them: the instructions, the request, and the cleaning of the
// reply into a name or nothing.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pictrove::SmartName {

inline constexpr std::size_t maximumLength = 60;  // characters
inline constexpr std::size_t maximumWords = 8;
inline constexpr std::size_t maximumPromptText = 1500;  // characters of recognised text

inline constexpr std::string_view instructions =
    "You name screenshots. Reply with only a short file name of two to six words that says what the screenshot "
    "shows, for example \"Checkout page error\" or \"Quarterly revenue chart\". No file extension, no quotes, no "
    "dates, no names of people, no email addresses, no numbers that identify someone.";

// Names that say nothing, compared with the lower-cased name.
inline constexpr std::array<std::string_view, 12> generic{
    "screenshot", "screen shot", "image", "picture", "untitled", "file name",
    "filename",   "none",        "unknown", "n a",   "text",     "screen"};

// The request for the model, or nothing when the text has fewer than three
// letters. With `hideSensitive`, sensitive matches become single spaces.
std::optional<std::string> prompt(std::string_view recognizedText, bool hideSensitive);

// The reply's first line cleaned into a file name of at most 8 words and 60
// characters; nothing when no usable name is left, when it is generic, or when
// it holds sensitive text and `hideSensitive` is set.
std::optional<std::string> sanitize(std::string_view reply, bool hideSensitive);

}  // namespace pictrove::SmartName
