#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pictrove {

// A shell command line and the values it works on, kept apart: the line
// names each value only as a shell variable ("${PICTROVE_IMAGE}"), and the
// values reach the shell as its positional parameters, so nothing a value
// holds is ever read as shell source.
struct ShellCommand {
  std::string line;
  // Each variable the line names and its value, in the order they are passed.
  std::vector<std::pair<std::string, std::string>> values;

  // The variable that carries the value of `name` ("image" gives
  // PICTROVE_IMAGE).
  static std::string variable(std::string_view name);

  // Sets the variable to the value, adding it when the line doesn't name it yet.
  void set(std::string variable, std::string value);

  // What the shell runs: the variables taken from the positional
  // parameters, which are then cleared, and the line.
  std::string script() const;
  // {shell, "-c", script(), shell, value…}: the shell keeps its own name as $0.
  std::vector<std::string> arguments(std::string_view shell = "/bin/sh") const;

  friend bool operator==(const ShellCommand&, const ShellCommand&) = default;
};

}  // namespace pictrove
