#pragma once
#include <string>

namespace pictrove {

// Why a command template can't be run with its values: a value stands where
// a shell, or a program it starts, would read it as code or as the choice of
// a program, and no way of writing it keeps it a value there.
struct ShellRefusal {
  enum class Form {
    program,         // names the program to run
    file,            // names a file of commands (., source, sh FILE)
    arithmetic,      // arithmetic or a variable's name
    substitution,    // printed by a $( ) that eval, a shell or arithmetic reads
    input,           // reaches the standard input of a shell, eval or xargs
    shellText,       // handed to a program that runs its words as shell text
    unknownProgram,  // handed to a program named by an expansion
    unclear,         // follows what another shell's reading can't be told from
  };

  Form form = Form::program;
  std::string variable;  // PICTROVE_TITLE
  std::string program;   // for shellText: the program as written

  // "{title}" for PICTROVE_TITLE.
  std::string placeholder() const;
  // One sentence naming the placeholder and the form.
  std::string message() const;

  friend bool operator==(const ShellRefusal&, const ShellRefusal&) = default;
};

}  // namespace pictrove
