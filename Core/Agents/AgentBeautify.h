#pragma once
// The options of a beautify edit: a preset to start from and the values an
// agent gave over it. Every field is absent unless the agent gave it.
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Beautify/BeautifyBackground.h"
#include "Core/Beautify/BeautifyPreferences.h"
#include "Core/Beautify/BeautifySize.h"
#include "Core/Beautify/BeautifyStyle.h"

namespace pictrove {

struct AgentBeautify {
  std::optional<std::string> preset;
  std::optional<std::int64_t> padding;
  std::optional<BeautifyBackground> background;
  std::optional<std::int64_t> cornerRadius;
  std::optional<std::int64_t> shadow;
  std::optional<BeautifySize> size;

  // The named preset's style (else the default preset's, else the built-in
  // one) with the given values over it, clamped to their ranges. Throws
  // AgentUsageError when no preset has the name.
  BeautifyStyle style(const BeautifyPreferences& preferences) const;

  // The options as given, before clamping: "the default preset, padding 40".
  std::string summary() const;

  friend bool operator==(const AgentBeautify&, const AgentBeautify&) = default;
};

}  // namespace pictrove
