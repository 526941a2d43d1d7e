#pragma once
// The one rule for finding a program by name on PATH. Only absolute entries
// are searched: an empty or relative entry would mean the working folder,
// whatever it happens to be, and could run a file someone left there.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::ProgramSearch {

// The absolute entries of a PATH value, in order, each once.
std::vector<std::string> folders(std::string_view pathVariable);

// Whether `path` is a regular file we may run.
bool isRunnable(const std::string& path);

// A bare name's full path in the first of those folders that has it
// runnable; none for an empty name, ".", ".." or a name with a slash.
std::optional<std::string> find(std::string_view name, std::string_view pathVariable);

}  // namespace pictrove::ProgramSearch
