#pragma once
// Environment variables as the application and its helpers read them: through
// a function, so tests and other processes' environments can stand in.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pictrove {

// The value of a variable; an empty value counts as unset.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// This process's variables.
Environment processEnvironment();

// The variables of "NAME=value" entries, as /proc/<pid>/environ lists them.
Environment environmentOf(std::vector<std::string> entries);

}  // namespace pictrove
