/*
 * Prepares a copied capture for pasting as Markdown. The link is built from an escaped text and a
 * percent-encoded file URL, so neither part can break the brackets around it. The link text itself
 * comes from recognised text or, failing that, the file name, and small helpers choose the capture
 * and the way it is delivered.
 */
#include "Core/Capture/SmartPaste.h"

#include <algorithm>

#include "Core/Base/FilePath.h"
#include "Core/Base/Unicode.h"
#include "Core/Base/Words.h"

namespace pictrove::SmartPaste {

std::vector<std::string> addedTypes(const std::vector<std::string>& present, bool isScreenshot, bool enabled) {
  std::vector<std::string> out;
  if (!isScreenshot || !enabled) return out;
  // Types already present are skipped, so the clipboard item never gets one twice; PNG comes
  // before Markdown.
  for (auto type : {pngType, markdownType})
    if (std::find(present.begin(), present.end(), type) == present.end()) out.emplace_back(type);
  return out;
}

std::string escape(std::string_view text) {
  std::string out;
  for (char c : Words::collapsed(text)) {
    if (c == '\\' || c == '[' || c == ']') out += '\\';
    out += c;
  }
  return out;
}

std::string destination(const std::filesystem::path& file) {
  static constexpr std::string_view allowed = "-._~!$&'*+,;=:@/";
  std::string out = "file://";
  for (unsigned char c : FilePath::standardized(file.string())) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 allowed.find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      out += static_cast<char>(c);
    } else {
      static constexpr char hex[] = "0123456789ABCDEF";
      out += '%';
      // The byte is unsigned, so the shift gives 0 to 15 and stays inside the table. A space,
      // 0x20, becomes %20, and a percent sign in a file name becomes %25.
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

std::string markdown(const std::filesystem::path& file, std::string_view altText, bool isImage) {
  return std::string(isImage ? "!" : "") + "[" + escape(altText) + "](" + destination(file) + ")";
}

std::string altText(const std::optional<std::string>& recognized, const std::filesystem::path& file) {
  std::string text = Words::collapsed(recognized.value_or(""));
  // Text of nothing but white space collapses to empty and takes the file name too.
  if (text.empty()) return FilePath::stem(FilePath::lastComponent(file.string()));
  if (Unicode::graphemeCount(text) <= static_cast<std::size_t>(maximumAltLength)) return text;
  std::string cut = Unicode::prefixGraphemes(text, maximumAltLength);
  // Whatever follows the last space goes, since the cut may have split that word. A single word
  // over the limit has no space and is cut inside.
  if (auto space = cut.rfind(' '); space != std::string::npos) cut.resize(space);
  auto first = cut.find_first_not_of(' '), last = cut.find_last_not_of(' ');
  cut = first == std::string::npos ? std::string() : cut.substr(first, last - first + 1);
  return cut + "\u2026";
}

Delivery delivery(bool canPostKeys) { return canPostKeys ? Delivery::pasteForYou : Delivery::copyOnly; }

std::optional<std::filesystem::path> source(const std::optional<std::filesystem::path>& copied,
                                            bool clipboardUnchanged,
                                            const std::optional<std::filesystem::path>& newest) {
  if (clipboardUnchanged && copied) return copied;
  return newest;
}

}  // namespace pictrove::SmartPaste
