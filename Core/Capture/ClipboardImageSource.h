#pragma once
#include <filesystem>
#include <string>

namespace pictrove {

// Where the clipboard's image comes from: a copied image file, or image data
// of a type.
struct ClipboardImageSource {
  enum class Kind { file, data };
  Kind kind = Kind::data;
  std::filesystem::path file;  // for `file`
  std::string type;            // for `data`: a type identifier

  static ClipboardImageSource ofFile(std::filesystem::path file) { return {Kind::file, std::move(file), {}}; }
  static ClipboardImageSource ofData(std::string type) { return {Kind::data, {}, std::move(type)}; }
  friend bool operator==(const ClipboardImageSource&, const ClipboardImageSource&) = default;
};

}  // namespace pictrove
