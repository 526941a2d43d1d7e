#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pictrove {

// The values of the placeholders a destination's command template may name,
// written {image}, {prompt} and so on.
struct CommandValues {
  // Name and meaning of each placeholder, in the order the editor lists them.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> placeholders{{
      {"image", "the screenshot (PNG)"},
      {"markdown", "the context as a Markdown file"},
      {"json", "the context as a JSON file"},
      {"folder", "the folder holding the pack"},
      {"prompt", "the prompt text"},
      {"text", "the text read from the screenshot"},
      {"instructions", "the steps from the annotations"},
      {"repo", "the git repository folder"},
      {"branch", "the git branch"},
      {"url", "the browser address"},
      {"app", "the app in front"},
      {"title", "its window title"},
  }};

  // Whether `name` is one of the placeholders (exact, case-sensitive).
  static bool isName(std::string_view name);

  std::map<std::string, std::string, std::less<>> values;

  std::optional<std::string> operator[](std::string_view name) const;
  // Sets the value; an absent value removes the name.
  void set(std::string_view name, std::optional<std::string> value);

  friend bool operator==(const CommandValues&, const CommandValues&) = default;
};

}  // namespace pictrove
