/*
 * Names an edit by its variant index, so the table must keep the order of the variant's
 * alternatives.
 */
#include "Core/Agents/AgentEdit.h"

namespace pictrove {

std::string_view AgentEdit::name() const {
  static constexpr std::string_view names[] = {"crop", "annotate", "redact", "resize", "compress", "beautify"};
  return names[value.index()];
}

}  // namespace pictrove
