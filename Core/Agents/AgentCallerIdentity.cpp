/*
 * Recognises script interpreters by file name and tells whether an environment makes a program
 * load other code. Both questions go through interpreterNamed, which sees the last path component
 * and never opens the file. The family it finds decides which variables count beyond those that
 * concern every program.
 */
#include "Core/Agents/AgentCallerIdentity.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace pictrove::AgentCallerIdentity {

namespace {

// Interpreters in one family are checked for the same variables, as pypy is for those of python.
enum class Family { python, node, ruby, perl, php, lua };

struct Interpreter {
  std::string_view stem;
  Family family;
};

constexpr std::array interpreters{
    Interpreter{"python", Family::python}, Interpreter{"pypy", Family::python}, Interpreter{"nodejs", Family::node},
    Interpreter{"node", Family::node},     Interpreter{"bun", Family::node},    Interpreter{"deno", Family::node},
    Interpreter{"ruby", Family::ruby},     Interpreter{"perl", Family::perl},   Interpreter{"php", Family::php},
    Interpreter{"lua", Family::lua},
};

const Interpreter* interpreterNamed(std::string_view fileName) {
  for (const auto& interpreter : interpreters) {
    if (!fileName.starts_with(interpreter.stem)) continue;
    // What follows the stem must be digits and dots: "python3.12" leaves "3.12" and matches,
    // "node-gyp" leaves "-gyp" and doesn't. A bare "ruby" leaves nothing, for which all_of is
    // true.
    auto version = fileName.substr(interpreter.stem.size());
    if (std::all_of(version.begin(), version.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
      return &interpreter;
  }
  return nullptr;
}

// Variables that make a program load code of their choosing before its own.
bool loadsCodeFrom(std::string_view variable, const Interpreter* interpreter) {
  // The dynamic loader reads these two, so they count for programs that are no interpreters as
  // well.
  for (std::string_view any : {"LD_PRELOAD", "LD_AUDIT"})
    if (variable == any) return true;
  if (interpreter == nullptr) return false;
  std::vector<std::string_view> names;
  switch (interpreter->family) {
    case Family::python: names = {"PYTHONPATH", "PYTHONHOME", "PYTHONSTARTUP"}; break;
    case Family::node: names = {"NODE_OPTIONS"}; break;
    case Family::ruby: names = {"RUBYOPT", "RUBYLIB"}; break;
    case Family::perl: names = {"PERL5OPT", "PERL5LIB", "PERLLIB"}; break;
    case Family::php: names = {"PHPRC", "PHP_INI_SCAN_DIR"}; break;
    case Family::lua:
      // Also their versioned forms, LUA_INIT_5_4 and the like.
      for (std::string_view prefix : {"LUA_INIT", "LUA_PATH", "LUA_CPATH"})
        if (variable.starts_with(prefix)) return true;
      // names is still empty here, so the search below finds nothing and the answer is false.
      break;
  }
  return std::find(names.begin(), names.end(), variable) != names.end();
}

}  // namespace

bool isInterpreter(std::string_view fileName) { return interpreterNamed(fileName) != nullptr; }

// The full path is kept in front of the suffix; asker in the approval prompt cuts at " running ",
// so the two wordings must stay in step.
std::string name(const std::string& executable) {
  if (!isInterpreter(std::filesystem::path(executable).filename().string())) return executable;
  return executable + " running a script";
}

bool loadsCodeFromEnvironment(const std::string& executable, const std::vector<std::string>& environment) {
  const auto* interpreter = interpreterNamed(std::filesystem::path(executable).filename().string());
  for (const std::string& entry : environment) {
    auto equals = entry.find('=');
    // Entries without "=" or with nothing after it are passed over, so "LD_PRELOAD=" doesn't
    // count.
    if (equals == std::string::npos || equals + 1 == entry.size()) continue;
    // The name ends at the first "=", so further ones belong to the value.
    if (loadsCodeFrom(std::string_view(entry).substr(0, equals), interpreter)) return true;
  }
  return false;
}

}  // namespace pictrove::AgentCallerIdentity
