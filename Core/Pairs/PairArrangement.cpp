/*
 * Finds the arrangement whose request word equals the given one.
 */
#include "Core/Pairs/PairArrangement.h"

#include <string>

#include "Core/Base/Unicode.h"

namespace pictrove {

std::optional<PairArrangement> arrangementForArgument(std::string_view word) {
  std::string lowered = Unicode::lowercased(word);
  // The words are all lower case, so only the input is lowered: "SIDE" matches "side".
  for (auto arrangement : allCases<PairArrangement>())
    if (argument(arrangement) == lowered) return arrangement;
  return std::nullopt;
}

}  // namespace pictrove
