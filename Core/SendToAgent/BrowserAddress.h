#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pictrove::BrowserAddress {

// Identifiers of the Safari browsers (none of them runs on Linux).
inline constexpr std::array<std::string_view, 2> safari{"com.apple.Safari", "com.apple.SafariTechnologyPreview"};

// Identifiers of the Chromium-based browsers: the macOS bundle identifiers,
// then the X11 window classes and desktop-file ids of the same browsers on
// Linux (Canary and Arc have no Linux build), and Debian's Chromium.
inline constexpr std::array<std::string_view, 24> chromium{
    "com.google.Chrome",      "com.google.Chrome.beta", "com.google.Chrome.dev",  "com.google.Chrome.canary",
    "com.brave.Browser",      "com.microsoft.edgemac",  "com.vivaldi.Vivaldi",    "company.thebrowser.Browser",
    "Google-chrome",          "google-chrome",          "Google-chrome-beta",     "google-chrome-beta",
    "Google-chrome-unstable", "google-chrome-unstable", "Brave-browser",          "brave-browser",
    "Microsoft-edge",         "microsoft-edge",         "Vivaldi-stable",         "vivaldi-stable",
    "chromium",               "Chromium",               "chromium-browser",       "Chromium-browser"};

// Identifiers of Firefox, the browser Debian installs by default: its X11
// window classes and desktop-file ids (the ESR's too) and its bundle
// identifier elsewhere. Its address field is read as the Chromium ones are.
inline constexpr std::array<std::string_view, 5> firefox{"firefox", "Firefox", "firefox-esr", "Firefox-esr",
                                                         "org.mozilla.firefox"};

// Whether the front page's address of this application can be asked for.
bool isBrowser(const std::optional<std::string>& identifier);

// A browser's answer trimmed, when it is an http, https or file address.
std::optional<std::string> clean(const std::optional<std::string>& answer);

}  // namespace pictrove::BrowserAddress
