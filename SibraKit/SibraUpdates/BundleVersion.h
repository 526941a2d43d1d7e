#pragma once
// A bundle's version: its short version ("1.4.2"), then its build number.
// Both are compared as dot-separated whole numbers, missing parts as 0.
#include <compare>
#include <optional>
#include <string>
#include <vector>

namespace pictrove {

struct BundleVersion {
  std::vector<unsigned long> shortVersion;
  std::vector<unsigned long> build;

  // Nothing when either text is empty or holds anything but digits and dots
  // between them.
  static std::optional<BundleVersion> parse(const std::string& shortVersion, const std::string& build);

  std::strong_ordering operator<=>(const BundleVersion& other) const;
  bool operator==(const BundleVersion& other) const { return (*this <=> other) == 0; }
};

}  // namespace pictrove
