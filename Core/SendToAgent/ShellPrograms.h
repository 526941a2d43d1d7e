#pragma once
#include <vector>
#include <string_view>

namespace pictrove::ShellPrograms {

// How a program reads the word after an option that takes a value.
enum class ValueStyle {
  // As its value, whatever it begins with: getopt_long, GLib, Qt and
  // Commander's options that require one.
  nextWord,
  // As an option of its own when it begins with "-": yargs and clap.
  // Written attached ("--prompt=…", "-p=…") the value is the option's
  // whole; glued to a short option without "=" yargs reads its letters as
  // flags.
  attached,
  // As attached, and Python's argparse also drops a value that is "--"
  // alone, in every form.
  argparse,
};

// A program known to keep its arguments as data: it shows, opens, copies or
// hands them on as they are, and never runs them or a file they name.
struct Program {
  std::string_view name;
  // Options may follow its operands (getopt_long and most parsers), or
  // stand only before the first operand (shell built-ins such as printf).
  bool optionsAnywhere = true;
  // It reads "--" as the end of its options.
  bool takesDoubleDash = true;
  // Options whose argument may be a value, and options that take none.
  std::vector<std::string_view> valueOptions = {};
  std::vector<std::string_view> flags = {};
  // Its operands name files it writes or a folder it enters.
  bool pathsOnly = false;
  // It takes no options at all (printf: -v would assign a variable).
  bool noOptions = false;
  // Its first operand is a format, whose numeric conversions zsh evaluates
  // as arithmetic (where "PATH=1" assigns).
  bool format = false;
  ValueStyle valueStyle = ValueStyle::nextWord;
};

// The program of that name, or null when it isn't one.
const Program* find(std::string_view name);

// A program that runs text it is given as code (a shell, eval, an
// interpreter, ssh, xargs…), for naming it in a refusal.
bool readsCode(std::string_view name);

// The shell's reserved words and the built-ins that read their words as code.
bool isReserved(std::string_view word);

}  // namespace pictrove::ShellPrograms
