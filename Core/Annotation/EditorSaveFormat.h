#pragma once
// Which format an edited image is written in, and which file a plain save
// may write back into.
#include <filesystem>
#include <optional>
#include <string_view>

#include "Core/Settings/ImageFormat.h"

namespace pictrove::EditorSaveFormat {

// "png"; "jpg" and "jpeg"; "heic" and "heif"; in any letter case. Anything
// else names no format.
std::optional<ImageFormat> format(std::string_view fileExtension);

// The extension written for each format: "png", "jpg", "heic".
std::string_view fileExtension(ImageFormat format);

// The file a plain save writes back into: only a file whose extension names a
// format we write, so that a GIF (say) is never overwritten with other bytes.
std::optional<std::filesystem::path> writeBackFile(const std::optional<std::filesystem::path>& file);

// The format of the write-back file, else the settings' format.
ImageFormat saveFormat(const std::optional<std::filesystem::path>& file, ImageFormat settingsFormat);

// What Save As writes for a confirmed name and the format picked in its menu.
struct SaveAsTarget {
  std::filesystem::path url;
  ImageFormat format = ImageFormat::png;
  // True when `url` is the name the person confirmed (an existing file there
  // may be replaced); false when an extension had to be added, and then an
  // existing file must be left alone.
  bool confirmed = true;

  friend bool operator==(const SaveAsTarget&, const SaveAsTarget&) = default;
};

// A name whose extension names a format is written in that format; any other
// name gets the picked format's extension added, so the bytes always match it.
SaveAsTarget saveAsTarget(const std::filesystem::path& chosen, ImageFormat picked);

}  // namespace pictrove::EditorSaveFormat
