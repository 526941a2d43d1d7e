#include "Core/SendToAgent/BrowserAddress.h"

#include <algorithm>

#include "Core/Base/Unicode.h"

namespace pictrove::BrowserAddress {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The scheme of an address (letters, digits, "+", "-", "." after a first
// letter, before ":"), or nothing when the text is no address: one without a
// scheme or holding white space or control characters.
std::optional<std::string> scheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(text[0])) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  for (char32_t c : Unicode::toUtf32(text))
    if (Unicode::isWhitespace(c) || Unicode::isControl(c)) return std::nullopt;
  return Unicode::lowercased(text.substr(0, colon));
}

}  // namespace

bool isBrowser(const std::optional<std::string>& identifier) {
  if (!identifier) return false;
  auto has = [&](const auto& set) { return std::find(set.begin(), set.end(), *identifier) != set.end(); };
  return has(safari) || has(chromium) || has(firefox);
}

std::optional<std::string> clean(const std::optional<std::string>& answer) {
  if (!answer) return std::nullopt;
  std::string text = Unicode::trimmed(*answer);
  if (text.empty()) return std::nullopt;
  auto kind = scheme(text);
  if (!kind || (*kind != "http" && *kind != "https" && *kind != "file")) return std::nullopt;
  return text;
}

}  // namespace pictrove::BrowserAddress
