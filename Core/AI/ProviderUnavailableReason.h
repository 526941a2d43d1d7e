#pragma once
#include <string>

namespace pictrove {

// Why a provider cannot be used, with the sentence Settings shows for it.
struct ProviderUnavailableReason {
  enum class Kind { languageNotSupported, other, notSupportedOnThisMac };

  Kind kind = Kind::notSupportedOnThisMac;
  // The language's display name, or the reason text; empty otherwise.
  std::string text;

  static ProviderUnavailableReason languageNotSupported(std::string languageName) {
    return {Kind::languageNotSupported, std::move(languageName)};
  }
  static ProviderUnavailableReason other(std::string reason) { return {Kind::other, std::move(reason)}; }
  static ProviderUnavailableReason notSupportedOnThisMac() { return {Kind::notSupportedOnThisMac, {}}; }

  std::string message() const;

  friend bool operator==(const ProviderUnavailableReason&, const ProviderUnavailableReason&) = default;
};

}  // namespace pictrove
