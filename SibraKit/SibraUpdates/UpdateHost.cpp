/*
 * Collects a bundle's update settings and leaves judging them to version and publicKey. Reading
 * fails only when the bundle's information cannot be had.
 */
#include "SibraKit/SibraUpdates/UpdateHost.h"

#include "AgentShared/AgentBundle.h"
#include "Core/Base/Base64.h"

namespace pictrove {

std::optional<UpdateHost> UpdateHost::read(const std::filesystem::path& bundle) {
  auto information = AgentBundle::information(bundle);
  if (!information) return std::nullopt;
  UpdateHost host;
  host.bundle = bundle;
  // A missing key leaves the string empty, so callers must test for that, as SibraUpdater::start
  // does with the feed.
  auto field = [&](const char* key, std::string& out) {
    if (information->contains(key)) json::read(information->at(key), out);
  };
  field("CFBundleIdentifier", host.identifier);
  field("CFBundleShortVersionString", host.shortVersion);
  field("CFBundleVersion", host.build);
  field(feedKey, host.feed);
  if (information->contains(publicKeyKey)) host.publicKeyEntry = information->at(publicKeyKey);
  return host;
}

std::optional<std::string> UpdateHost::publicKey() const {
  // Comes first because get_ref needs a value that really is a string.
  if (!publicKeyEntry.is_string()) return std::nullopt;
  auto key = Base64::decode(publicKeyEntry.get_ref<const std::string&>());
  if (!key || key->size() != 32) return std::nullopt;
  return key;
}

}  // namespace pictrove
