/*
 * Resolves the options of a beautify edit into a full style and words them for people. style picks
 * a base first and then lays the given values over it, so that order has to stay; summary reads
 * the same fields without looking up a preset.
 */
#include "Core/Agents/AgentBeautify.h"

#include "Core/Agents/AgentUsageError.h"
#include "Core/Beautify/BeautifyGradient.h"

namespace pictrove {

BeautifyStyle AgentBeautify::style(const BeautifyPreferences& preferences) const {
  BeautifyStyle result;
  if (preset) {
    auto found = preferences.preset(*preset);
    // An unknown name is an error and doesn't fall back to the default preset; the message lists
    // the known names, or "none".
    if (!found) {
      std::string names;
      for (const auto& p : preferences.presets) names += (names.empty() ? "" : ", ") + p.name;
      throw AgentUsageError("There is no Beautify preset called " + *preset + ". Presets: " +
                            (names.empty() ? "none" : names) + ".");
    }
    result = found->style;
  } else if (auto fallback = preferences.defaultPreset()) {
    result = fallback->style;
  } else {
    // The built-in style takes its colours from the first gradient, so that list must not be
    // empty.
    const auto& first = BeautifyGradient::presets().front();
    result = BeautifyStyle(64, BeautifyBackground::gradient(first.start, first.end), 12, 24, BeautifySize::original());
  }
  // Absent options leave the base's value as it is, without clamping it; background and size have
  // no range and are copied as given.
  if (padding) result.padding = BeautifyStyle::paddingRange.clamp(*padding);
  if (background) result.background = *background;
  if (cornerRadius) result.cornerRadius = BeautifyStyle::cornerRange.clamp(*cornerRadius);
  if (shadow) result.shadow = BeautifyStyle::shadowRange.clamp(*shadow);
  if (size) result.size = *size;
  return result;
}

// Numbers appear as the agent gave them, so they can differ from the clamped ones in style.
std::string AgentBeautify::summary() const {
  std::string out = preset ? "preset " + *preset : "the default preset";
  if (padding) out += ", padding " + std::to_string(*padding);
  if (background) out += ", background " + background->textForm();
  if (cornerRadius) out += ", corners " + std::to_string(*cornerRadius);
  if (shadow) out += ", shadow " + std::to_string(*shadow);
  if (size) out += ", " + size->title();
  return out;
}

}  // namespace pictrove
