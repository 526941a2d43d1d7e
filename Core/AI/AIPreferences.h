#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/AI/AIFeature.h"
#include "Core/AI/CaptionFormat.h"
#include "Core/Base/Json.h"

namespace pictrove {

// The AI section of the settings record, stored under "ai".
struct AIPreferences {
  bool copyText = false;
  bool autoRedact = false;
  bool smartNames = false;
  bool captions = false;
  CaptionFormat captionFormat = CaptionFormat::vtt;
  bool translate = false;
  std::optional<std::string> translationLanguage;  // absent or empty: the first preferred language
  bool search = false;
  bool askAI = false;
  bool explainErrors = false;
  // Kept from an earlier layout for the engine migration; stored without the
  // "legacy" prefix.
  bool legacyCommandLineNames = false;
  std::optional<std::string> legacyCommandLineTool;

  bool isOn(AIFeature feature) const;
  void set(AIFeature feature, bool on);

  bool showsRedactButton() const { return autoRedact || copyText; }

  // The language translations go into: the chosen one, else the first
  // preferred language (English for the C locale), else "en".
  std::string translationTarget(const std::vector<std::string>& preferredLanguages) const;

  // Whether two language identifiers share their base language ("fr-CA", "FR_fr").
  static bool sameLanguage(const std::optional<std::string>& a, std::string_view b);

  friend bool operator==(const AIPreferences&, const AIPreferences&) = default;

  Json toJson() const;
  static std::optional<AIPreferences> fromJson(const Json& v);
};

}  // namespace pictrove
