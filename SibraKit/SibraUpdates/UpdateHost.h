#pragma once
// What a bundle's Info.json says about updating it: its identifier and
// version, the feed's address ("PictroveUpdateFeed") and the Base64 public
// half of the key that signs its archives ("PictroveUpdatePublicKey").
#include <filesystem>
#include <optional>
#include <string>

#include "Core/Base/Json.h"
#include "SibraKit/SibraUpdates/BundleVersion.h"

namespace pictrove {

struct UpdateHost {
  static constexpr const char* feedKey = "PictroveUpdateFeed";
  static constexpr const char* publicKeyKey = "PictroveUpdatePublicKey";

  std::filesystem::path bundle;
  std::string identifier;
  std::string shortVersion;
  std::string build;
  std::string feed;
  Json publicKeyEntry;  // as stored, so a key of the wrong type is seen

  static std::optional<UpdateHost> read(const std::filesystem::path& bundle);

  std::optional<BundleVersion> version() const { return BundleVersion::parse(shortVersion, build); }
  // The 32 key bytes: the entry must be a string of standard Base64 (no line
  // breaks, nothing else) that decodes to exactly 32 bytes.
  std::optional<std::string> publicKey() const;
};

}  // namespace pictrove
