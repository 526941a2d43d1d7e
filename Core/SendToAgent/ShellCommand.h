#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/SendToAgent/ShellRefusal.h"

namespace pictrove {

// A shell command line and the values it works on, kept apart: the line
// names each value only as a shell variable ("${PICTROVE_IMAGE}"), and the
// values reach the shell as its positional parameters, so nothing a value
// holds is ever read as shell source. The variables are exported too; a
// template that would hand one to a shell is refused before it gets here.
struct ShellCommand {
  // No argument or environment string may reach 128 KiB (the kernel refuses
  // to start a program with one), and the values travel in both: a longer
  // value is cut at this many bytes and says so at its end.
  static constexpr std::size_t valueLimit = 64 * 1024;
  static constexpr std::string_view cutNote = "\n[Cut here: this value is longer than 64 KiB.]";

  std::string line;
  // Each variable the line names and its value, in the order they are passed.
  std::vector<std::pair<std::string, std::string>> values;
  // Set when a value stands where no reference keeps it a value: the
  // command must not run.
  std::optional<ShellRefusal> refusal = std::nullopt;

  // The variable that carries the value of `name` ("image" gives
  // PICTROVE_IMAGE).
  static std::string variable(std::string_view name);
  // The value as passed: whole, or cut at valueLimit on a UTF-8 character's
  // start with cutNote after it.
  static std::string passed(std::string value);

  // Sets the variable to the value, adding it when the line doesn't name it yet.
  void set(std::string variable, std::string value);

  // What the shell runs: the variables taken from the positional
  // parameters and exported, the parameters cleared, and the line.
  std::string script() const;
  // {shell, "-c", script(), shell, value…}: the shell keeps its own name as $0.
  std::vector<std::string> arguments(std::string_view shell = "/bin/sh") const;

  friend bool operator==(const ShellCommand&, const ShellCommand&) = default;
};

}  // namespace pictrove
