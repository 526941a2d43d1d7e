#pragma once
// Free names inside a folder: "Shot.png", "Shot 2.png", "Shot 3.png", ...
//
// Every candidate fits in one file name (255 bytes of UTF-8): when the base
// with its suffix and extension would not, the base is cut at a character
// boundary, so a long name never makes the save fail.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pictrove::OutputNaming {

// `base` followed by `suffix`, the base cut at a character boundary (and
// trailing white space dropped) when the whole would not fit in a file name.
std::string fitted(std::string_view base, std::string_view suffix);

// The first candidate for which `exists` answers false. The extension may be
// empty, and then no dot is written.
std::string uniqueName(std::string_view base, std::string_view fileExtension,
                       const std::function<bool(const std::string&)>& exists);

// `folder` with the first candidate that names nothing there. Nothing is
// created or reserved: the caller writes the file right away.
std::filesystem::path uniqueURL(const std::filesystem::path& folder, std::string_view base,
                                std::string_view fileExtension,
                                const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace pictrove::OutputNaming
