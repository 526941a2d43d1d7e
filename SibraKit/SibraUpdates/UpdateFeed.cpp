/*
 * Turns the server's JSON into an UpdateFeed, stopping at the first rule it breaks. The signature
 * is checked for form only, not against a key. bundleVersion relies on parse having accepted the
 * version.
 */
#include "SibraKit/SibraUpdates/UpdateFeed.h"

#include "Core/Base/Base64.h"
#include "Core/Base/Json.h"

namespace pictrove {

bool isSecureAddress(std::string_view address) {
  constexpr std::string_view scheme = "https://";
  // Also guarantees that the character after the scheme exists when it is read below.
  if (address.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
  char first = address[scheme.size()];
  return first != '/' && first != '?' && first != '#' && address.find_first_of(" \t\r\n") == std::string_view::npos;
}

std::variant<UpdateFeed, UpdateProblem> UpdateFeed::parse(std::string_view text) {
  auto document = json::parse(text);
  if (!document || !document->is_object()) return UpdateProblem::feedMalformed;
  const Json& j = *document;
  UpdateFeed feed;
  // False for a missing key as well as for a value that cannot be read into the field.
  auto field = [&](const char* key, auto& out) { return j.contains(key) && json::read(j.at(key), out); };
  if (!field("version", feed.version) || !field("build", feed.build) || !field("archive", feed.archive) ||
      !field("length", feed.length) || !field("signature", feed.signature) || !field("notes", feed.notes))
    return UpdateProblem::feedMalformed;
  if (!BundleVersion::parse(feed.version, feed.build)) return UpdateProblem::feedMalformed;
  if (!isSecureAddress(feed.archive)) return UpdateProblem::feedNotSecure;
  if (feed.length <= 0) return UpdateProblem::feedMalformed;
  if (feed.length > maximumArchiveBytes) return UpdateProblem::tooLarge;
  auto signature = Base64::decode(feed.signature);
  if (!signature || signature->size() != 64) return UpdateProblem::feedMalformed;
  return feed;
}

// Gives an empty string when the text does not decode.
std::string UpdateFeed::signatureBytes() const { return Base64::decode(signature).value_or(std::string()); }

}  // namespace pictrove
