/*
 * Builds the system text from the instructions and the format's JSON rule, which comes last.
 */
#include "SibraKit/SibraAI/AIRequest.h"

namespace sibra {

std::string AIRequest::fullInstructions() const {
  if (!format.jsonShape) return instructions;
  std::string rule = "Answer with only JSON, without code fences or any other text, in this shape:\n" + *format.jsonShape;
  if (instructions.empty()) return rule;
  return instructions + "\n\n" + rule;
}

}  // namespace sibra
