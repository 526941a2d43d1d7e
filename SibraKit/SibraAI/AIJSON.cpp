/*
 * Cuts the JSON out of a model's answer by its outermost brackets and parses it.
 */
#include "SibraKit/SibraAI/AIJSON.h"

namespace sibra::AIJSON {

AIOutcome<pictrove::Json> extract(std::string_view answer) {
  const AIFailure notJSON = SibraAIError::of(SibraAIError::Kind::notJSON);
  const auto open = answer.find_first_of("{[");
  if (open == std::string_view::npos) return notJSON;
  // The first opening character picks the closing one, so `Here: {"a":[1]} ok` yields `{"a":[1]}`.
  const char close = answer[open] == '{' ? '}' : ']';
  const auto end = answer.rfind(close);
  if (end == std::string_view::npos || end <= open) return notJSON;
  // With exceptions turned off, bad input comes back as a discarded value.
  pictrove::Json value = pictrove::Json::parse(answer.substr(open, end - open + 1), nullptr, false);
  if (value.is_discarded()) return notJSON;
  return value;
}

}  // namespace sibra::AIJSON
