#pragma once
// A JSON value used for schemas. Integers and doubles stay apart (maxLength
// is an integer, minimum a number); object keys have no meaningful order.
#include <nlohmann/json.hpp>

namespace pictrove {

using AgentJSON = nlohmann::json;

}  // namespace pictrove
