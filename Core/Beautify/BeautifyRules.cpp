/*
 * Decides whether a capture is beautified automatically, and which format and base name the result
 * gets.
 */
#include "Core/Beautify/BeautifyRules.h"

namespace pictrove::BeautifyRules {

std::optional<BeautifyStyle> automaticStyle(CaptureKind kind, bool byPerson, const BeautifyPreferences& preferences) {
  if (kind != CaptureKind::screenshot || !byPerson || !preferences.enabled || !preferences.autoApply)
    return std::nullopt;
  auto preset = preferences.defaultPreset();
  // Beautify can be on with an empty preset list, and then there is no style to apply.
  if (!preset) return std::nullopt;
  return preset->style;
}

ImageFormat outputFormat(const BeautifyStyle& style, ImageFormat preferred) {
  return style.hasTransparency() ? ImageFormat::png : preferred;
}

// JPEG has no alpha channel, so clear pixels need a colour behind them.
bool needsOpaqueFill(ImageFormat format) { return format == ImageFormat::jpeg; }

std::string beautifiedBaseName(std::string_view baseName) { return std::string(baseName) + " beautified"; }

}  // namespace pictrove::BeautifyRules
