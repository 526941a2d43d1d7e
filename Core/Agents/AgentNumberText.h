#pragma once
// Numbers as the agent texts write them.
#include <string>
#include <string_view>

#include "Core/Base/Geometry.h"

namespace pictrove::AgentNumberText {

// Rounded to a whole number, halves away from zero. Never fails, also for
// values no integer type holds.
std::string whole(double value);

// The shortest decimal that reads back as the same double, with ".0" after a
// whole number: "8.0", "0.5".
std::string shortest(double value);

// As a person writes a number in a sentence: never in exponent form, the
// thousands grouped from five digits on ("100,000", "-16,384", "2000",
// "0.01").
std::string written(double value);

// "x 10, y 21, 300 × 200 " followed by the unit, each number whole.
std::string rect(const Rect& rect, std::string_view unit);

}  // namespace pictrove::AgentNumberText
