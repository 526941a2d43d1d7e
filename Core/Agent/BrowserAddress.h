#pragma once
#include <array>
#include <string_view>

namespace pictrove::BrowserAddress {

// Bundle identifiers of the Safari browsers.
inline constexpr std::array<std::string_view, 2> safari{"com.apple.Safari", "com.apple.SafariTechnologyPreview"};

// Bundle identifiers of the Chromium-based browsers.
inline constexpr std::array<std::string_view, 8> chromium{
    "com.google.Chrome",   "com.google.Chrome.beta", "com.google.Chrome.dev", "com.google.Chrome.canary",
    "com.brave.Browser",   "com.microsoft.edgemac",  "com.vivaldi.Vivaldi",   "company.thebrowser.Browser"};

}  // namespace pictrove::BrowserAddress
