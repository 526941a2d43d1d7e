#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove::ShellArguments {

// One word of a simple command as the shell will see it once its quotes are
// removed. A word with an expansion in it (or a value) can't be known here.
struct Word {
  std::string text;
  bool dynamic = false;
  bool hasValue = false;
  std::string variable;  // the first value in it
  // How much of `text` comes before the first expansion or value.
  std::size_t literal = std::string::npos;
  bool known() const { return !dynamic && !hasValue; }
};

// What a command makes of one of its words.
enum class Role {
  data,            // an argument, taken as it is
  program,         // the program to run
  script,          // one word of text another shell runs (sh -c, trap)
  source,          // every word from here on, joined, run as shell text (eval)
  name,            // a variable's name, where bash and zsh evaluate subscripts
  arithmetic,      // an arithmetic expression
  file,            // a file of shell commands to read (., source, sh FILE)
  unknownProgram,  // the program is named by an expansion: it could be eval
  shellText,       // a program that runs its words as shell text of its own
};

struct Reading {
  Role role = Role::data;
  std::string program;  // for shellText: what it was, as written
};

// The role of `current`, the word after `words` in one simple command.
// `integers` are the names declared with -i so far.
Reading role(const std::vector<Word>& words, const Word& current, const std::set<std::string, std::less<>>& integers);

// Whether the command runs its standard input as shell text: a shell
// without -c, eval, . or source, xargs that puts its input into a shell's
// text or hands it to a shell.
bool readsInputAsCode(const std::vector<Word>& words);

// The names a declare -i (typeset, local, export, readonly) makes integers.
std::vector<std::string> integerNames(const std::vector<Word>& words);

// In [[ … ]] and test, the first word holding a value that an arithmetic
// comparison reads as an expression; empty when none does.
std::string comparedValue(const std::vector<Word>& words);

bool isShell(std::string_view program);

}  // namespace pictrove::ShellArguments
