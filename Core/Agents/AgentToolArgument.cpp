/*
 * Builds one argument's JSON Schema; a limit or list of choices that isn't set is left out, not
 * written as null or empty.
 */
#include "Core/Agents/AgentToolArgument.h"

namespace pictrove {

AgentJSON AgentToolArgument::schema() const {
  AgentJSON s = {{"type", std::string(toString(kind))}, {"description", description}};
  if (items) s["items"] = *items;
  if (maxItems) s["maxItems"] = *maxItems;
  if (!choices.empty()) s["enum"] = choices;
  if (minimum) s["minimum"] = *minimum;
  if (maximum) s["maximum"] = *maximum;
  if (maxLength) s["maxLength"] = *maxLength;
  return s;
}

}  // namespace pictrove
