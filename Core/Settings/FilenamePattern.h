#pragma once
// The user's file-name pattern and the facts of one capture, turned into the
// base name of a new file.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Settings/CaptureKind.h"
#include "Core/Settings/CaptureMode.h"
#include "Core/Base/Date.h"
#include "Core/Base/TimeZone.h"

namespace pictrove {

struct FilenamePattern {
  std::string pattern;

  explicit FilenamePattern(std::string text) : pattern(std::move(text)) {}

  static constexpr std::string_view defaultPattern = "{kind} {date} at {time}";

  // In the order the settings window lists them.
  static constexpr std::array<std::string_view, 13> tokens{
      "{kind}", "{date}", "{time}", "{mode}", "{app}", "{name}", "{yyyy}",
      "{yy}",   "{MM}",   "{dd}",   "{HH}",   "{mm}",  "{ss}"};

  // The longest file name, in bytes of UTF-8, that Linux file systems take.
  static constexpr std::size_t maxFileNameBytes = 255;

  struct Context {
    CaptureKind kind = CaptureKind::screenshot;
    std::optional<CaptureMode> mode;
    std::optional<std::string> appName;
    Date date;
    TimeZone timeZone;
    std::optional<std::string> smartName;
  };

  // Never empty: a pattern that cleans to nothing gives the default's name.
  std::string baseName(const Context& context) const;

  // The base name, ".", the extension; the base is shortened when the whole
  // would not fit in a file name.
  std::string fileName(const Context& context, std::string_view fileExtension) const;

  // Text safe as a file name: no "/" or ":", no control characters, no
  // leading dots or outer white space, at most 200 user-perceived characters
  // and at most 255 bytes.
  static std::string sanitize(std::string_view text);

  friend bool operator==(const FilenamePattern&, const FilenamePattern&) = default;
};

}  // namespace pictrove
