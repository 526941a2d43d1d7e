#pragma once
// The update feed: one JSON object naming the newest version, where its
// archive is, how long it is, its Ed25519 signature (Base64) and its notes
// as plain text.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "SibraKit/SibraUpdates/BundleVersion.h"
#include "SibraKit/SibraUpdates/UpdateProblem.h"

namespace pictrove {

struct UpdateFeed {
  std::string version;
  std::string build;
  std::string archive;
  std::int64_t length = 0;
  std::string signature;
  std::string notes;

  // Feeds and archives larger than these are refused before they are read.
  static constexpr std::int64_t maximumFeedBytes = 256 * 1024;
  static constexpr std::int64_t maximumArchiveBytes = std::int64_t(1) << 30;

  // Every field is needed; the archive must be an https address, the length
  // within the cap, the signature 64 bytes and the version readable.
  static std::variant<UpdateFeed, UpdateProblem> parse(std::string_view text);

  BundleVersion bundleVersion() const { return *BundleVersion::parse(version, build); }
  std::string signatureBytes() const;
};

// Whether `address` is an https address with a host.
bool isSecureAddress(std::string_view address);

}  // namespace pictrove
