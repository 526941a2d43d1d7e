#pragma once
#include <string>

namespace pictrove {

// Why a command template isn't run with its values: the template keeps a
// value a value only in the forms it can prove, and this names the first
// form that isn't one of them.
struct ShellRefusal {
  enum class Form {
    program,         // the value would name the program to run
    code,            // the value could reach a program that reads text as code (bash -c, eval, python3)
    unknownProgram,  // a program Pictrove doesn't know to keep its arguments as data
    construct,       // shell text Pictrove doesn't follow a value through (if, $((…)), <(…))
    assignment,      // the value would be put into a variable
    split,           // an unquoted expansion would split the value into words
    path,            // a text value would name a file or folder
    optionArgument,  // the value could be an option's argument Pictrove doesn't know
    option,          // the value begins with "-" where the program would take it as an option
    gluedValue,      // the value is glued to an option, where it could change which option that is
    droppedValue,    // the value is "--" alone, which the program's parser drops from the option
  };

  Form form = Form::program;
  std::string variable;  // PICTROVE_TITLE
  std::string program;   // the program or the construct, as written
  std::string detail;    // for optionArgument, gluedValue and droppedValue: the option

  // "{title}" for PICTROVE_TITLE.
  std::string placeholder() const;
  // One sentence naming what the value is, the form and what to write instead.
  std::string message() const;

  friend bool operator==(const ShellRefusal&, const ShellRefusal&) = default;
};

}  // namespace pictrove
