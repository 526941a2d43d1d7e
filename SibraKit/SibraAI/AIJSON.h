#pragma once
// The JSON value inside a model's answer, which may wrap it in prose or code
// fences.
#include <string_view>

#include "Core/Base/Json.h"
#include "SibraKit/SibraAI/SibraAIError.h"

namespace sibra::AIJSON {

// From the first "{" or "[" through the last matching closing character;
// notJSON when there is none or it doesn't parse.
AIOutcome<pictrove::Json> extract(std::string_view answer);

}  // namespace sibra::AIJSON
