/*
 * Reads and changes the feature switches, chooses the translation language and converts the
 * preferences to and from JSON. isOn and set both go through switchOf, so a feature reads and
 * writes the same member. toJson and fromJson must keep the same keys, or a saved value would not
 * be found again.
 */
#include "Core/AI/AIPreferences.h"

#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

bool AIPreferences::*switchOf(AIFeature feature) {
  switch (feature) {
    case AIFeature::copyText: return &AIPreferences::copyText;
    case AIFeature::autoRedact: return &AIPreferences::autoRedact;
    case AIFeature::smartNames: return &AIPreferences::smartNames;
    case AIFeature::captions: return &AIPreferences::captions;
    case AIFeature::translate: return &AIPreferences::translate;
    case AIFeature::search: return &AIPreferences::search;
  }
  return &AIPreferences::copyText;
}

// Gives the lowercased first part of a language identifier: "en-US" becomes "en". Leading
// separators are skipped, so "_zh-Hans" starts at 1, ends at 3 and yields "zh". Text with nothing
// but separators yields an empty string.
std::string baseLanguage(std::string_view identifier) {
  std::string lower = Unicode::lowercased(identifier);
  std::size_t start = lower.find_first_not_of("-_");
  if (start == std::string::npos) return {};
  std::size_t end = lower.find_first_of("-_", start);
  return lower.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

bool AIPreferences::isOn(AIFeature feature) const { return this->*switchOf(feature); }

void AIPreferences::set(AIFeature feature, bool on) { this->*switchOf(feature) = on; }

std::string AIPreferences::translationTarget(const std::vector<std::string>& preferredLanguages) const {
  // A saved but empty language counts as not chosen.
  if (translationLanguage && !translationLanguage->empty()) return *translationLanguage;
  if (!preferredLanguages.empty()) {
    // The C locale ("C", "C.UTF-8", "POSIX") names no language: its texts are English.
    const std::string& first = preferredLanguages.front();
    // Cuts off encoding and modifier for the test only: "C.UTF-8" becomes "C" and leads to "en".
    // Any other entry is returned whole. Without a "." or "@" the cut keeps the full name.
    std::string_view name = std::string_view(first).substr(0, first.find_first_of(".@"));
    if (name == "C" || name == "POSIX" || name.empty()) return "en";
    return first;
  }
  return "en";
}

bool AIPreferences::sameLanguage(const std::optional<std::string>& a, std::string_view b) {
  if (!a) return false;
  std::string base = baseLanguage(*a);
  // Regions are ignored, so "pt-BR" matches "pt_PT". The empty check keeps two blank identifiers
  // from counting as the same language.
  return !base.empty() && base == baseLanguage(b);
}

Json AIPreferences::toJson() const {
  Json j = Json::object();
  json::put(j, "copyText", copyText);
  json::put(j, "autoRedact", autoRedact);
  json::put(j, "smartNames", smartNames);
  json::put(j, "captions", captions);
  json::put(j, "captionFormat", captionFormat);
  json::put(j, "translate", translate);
  json::put(j, "translationLanguage", translationLanguage);
  json::put(j, "search", search);
  json::put(j, "askAI", askAI);
  json::put(j, "explainErrors", explainErrors);
  // The two legacy members are stored under keys without the prefix; changing these keys would cut
  // off settings already saved.
  json::put(j, "commandLineNames", legacyCommandLineNames);
  json::put(j, "commandLineTool", legacyCommandLineTool);
  return j;
}

std::optional<AIPreferences> AIPreferences::fromJson(const Json& v) {
  // Anything but a JSON object is rejected as a whole.
  if (!v.is_object()) return std::nullopt;
  AIPreferences p;
  json::field(v, "copyText", p.copyText);
  json::field(v, "autoRedact", p.autoRedact);
  json::field(v, "smartNames", p.smartNames);
  json::field(v, "captions", p.captions);
  json::field(v, "captionFormat", p.captionFormat);
  json::field(v, "translate", p.translate);
  json::field(v, "translationLanguage", p.translationLanguage);
  json::field(v, "search", p.search);
  json::field(v, "askAI", p.askAI);
  json::field(v, "explainErrors", p.explainErrors);
  json::field(v, "commandLineNames", p.legacyCommandLineNames);
  json::field(v, "commandLineTool", p.legacyCommandLineTool);
  return p;
}

}  // namespace pictrove
