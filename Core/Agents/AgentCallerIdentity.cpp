#include "Core/Agents/AgentCallerIdentity.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>

#include "Core/Base/Unicode.h"

namespace pictrove::AgentCallerIdentity {

namespace {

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
    auto version = fileName.substr(interpreter.stem.size());
    if (std::all_of(version.begin(), version.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
      return &interpreter;
  }
  return nullptr;
}

struct Options {
  std::vector<std::string_view> preloading;   // loads the value's code before the program: part of the name
  std::vector<std::string_view> takingValue;  // the value is the next word
  std::vector<std::string_view> inlineCode;   // the next word is the program itself
  std::string_view module;                    // the next word names a module to run
  std::string_view scriptFile;                // the next word is the script
};

Options optionsOf(Family family) {
  switch (family) {
    case Family::python:
      return {{}, {"-W", "-X", "--check-hash-based-pycs"}, {"-c"}, "-m", {}};
    case Family::node:
      return {{"-r", "--require", "--import", "--loader", "--experimental-loader", "--env-file"},
              {"-C", "--conditions", "--title"},
              {"-e", "--eval", "-p", "--print"},
              {},
              {}};
    case Family::ruby:
      return {{"-I", "-r"}, {"-C", "-E", "--encoding"}, {"-e"}, {}, {}};
    case Family::perl:
      return {{"-I", "-M", "-m"}, {}, {"-e", "-E"}, {}, {}};
    case Family::php:
      return {{"-c", "-d", "-z"}, {}, {"-r"}, {}, "-f"};
    case Family::lua:
      return {{"-l"}, {}, {"-e"}, {}, {}};
  }
  return {};
}

bool among(const std::vector<std::string_view>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// A preloading option with its value in the same word: "--require=x.js",
// "-rjson", "-MFoo".
bool preloadsInOneWord(const std::vector<std::string_view>& list, std::string_view word) {
  for (std::string_view option : list) {
    if (!word.starts_with(option) || word.size() == option.size()) continue;
    if (option.starts_with("--") ? word[option.size()] == '=' : true) return true;
  }
  return false;
}

// Variables that make a program load code of their choosing before its own.
bool loadsCodeFrom(std::string_view variable, const Interpreter* interpreter) {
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
      break;
  }
  return among(names, variable);
}

// Inline code can be long and span lines: a short one stands as it is, a
// long one by its start and a checksum of the whole.
std::string codeName(std::string code) {
  for (char& c : code)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  constexpr std::size_t shown = 100;
  if (code.size() <= shown) return code;
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : code) hash = (hash ^ c) * 1099511628211ull;
  static constexpr char hex[] = "0123456789abcdef";
  std::string sum;
  for (int shift = 60; shift >= 0; shift -= 4) sum += hex[(hash >> shift) & 0xF];
  return Unicode::prefixFittingBytes(code, shown) + "\u2026 #" + sum;
}

std::string scriptPath(const std::string& script, const std::string& workingDirectory) {
  std::filesystem::path path(script);
  if (path.is_relative() && !workingDirectory.empty()) path = std::filesystem::path(workingDirectory) / path;
  return path.lexically_normal().string();
}

}  // namespace

bool isInterpreter(std::string_view fileName) { return interpreterNamed(fileName) != nullptr; }

std::string name(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::string& workingDirectory) {
  const auto* interpreter = interpreterNamed(std::filesystem::path(executable).filename().string());
  if (interpreter == nullptr) return executable;
  const Options options = optionsOf(interpreter->family);
  const bool runsSubcommand = interpreter->stem == "bun" || interpreter->stem == "deno";
  // The interpreter and the code it loads before the program, which are as
  // much the caller as the program is.
  std::string program = executable;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    const bool hasNext = i + 1 < arguments.size();
    if (word == "--") return hasNext ? program + " " + scriptPath(arguments[i + 1], workingDirectory) : program;
    if (among(options.inlineCode, word))
      return hasNext ? program + " " + word + " " + codeName(arguments[i + 1]) : program;
    if (!options.module.empty() && word == options.module)
      return hasNext ? program + " " + word + " " + arguments[i + 1] : program;
    if (!options.scriptFile.empty() && word == options.scriptFile)
      return hasNext ? program + " " + scriptPath(arguments[i + 1], workingDirectory) : program;
    if (among(options.preloading, word)) {
      program += " " + word;
      if (hasNext) program += " " + codeName(arguments[i + 1]);
      ++i;
      continue;
    }
    if (preloadsInOneWord(options.preloading, word)) {
      program += " " + codeName(word);
      continue;
    }
    if (among(options.takingValue, word)) {
      ++i;
      continue;
    }
    if (word == "-") return program;  // the program comes on standard input
    if (word.starts_with("-")) continue;
    if (runsSubcommand && word == "run") continue;
    return program + " " + scriptPath(word, workingDirectory);
  }
  return program;
}

bool loadsCodeFromEnvironment(const std::string& executable, const std::vector<std::string>& environment) {
  const auto* interpreter = interpreterNamed(std::filesystem::path(executable).filename().string());
  for (const std::string& entry : environment) {
    auto equals = entry.find('=');
    if (equals == std::string::npos || equals + 1 == entry.size()) continue;
    if (loadsCodeFrom(std::string_view(entry).substr(0, equals), interpreter)) return true;
  }
  return false;
}

}  // namespace pictrove::AgentCallerIdentity
