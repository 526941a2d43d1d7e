#include "Core/SendToAgent/ShellRefusal.h"

namespace pictrove {

std::string ShellRefusal::placeholder() const {
  std::string name = variable.starts_with("PICTROVE_") ? variable.substr(9) : variable;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return "{" + name + "}";
}

std::string ShellRefusal::message() const {
  const std::string value = placeholder();
  switch (form) {
    case Form::program: return "This command isn't run: " + value + " stands where the program to run is named.";
    case Form::file:
      return "This command isn't run: " + value + " names a file that ., source or a shell would run as commands.";
    case Form::arithmetic:
      return "This command isn't run: " + value +
             " stands in arithmetic or a variable's name (let, (( )), [[ -eq ]], declare -i, read, printf -v, "
             "test -v), where bash and zsh run parts of a value.";
    case Form::substitution:
      return "This command isn't run: " + value +
             " is printed by a command substitution whose output eval, another shell or arithmetic reads as code.";
    case Form::input:
      return "This command isn't run: " + value +
             " reaches the input of a shell, eval, source or xargs, which would run it as commands.";
    case Form::shellText:
      return "This command isn't run: " + value + " is handed to " + program +
             ", which runs it as shell text of its own where a value can't be kept apart.";
    case Form::unknownProgram:
      return "This command isn't run: " + value +
             " is handed to a program named by a variable or a substitution, which could be eval.";
    case Form::unclear:
      return "This command isn't run: " + value +
             " follows an expansion, a $'…' quote or a quoted here-document in text another shell reads, so how "
             "that shell reads it can't be told.";
  }
  return {};
}

}  // namespace pictrove
