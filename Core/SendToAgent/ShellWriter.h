#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/SendToAgent/ShellRefusal.h"

namespace pictrove {

// Reads a command template as the shell will and writes it as shell source
// in which every value is a reference to its variable, so no value is ever
// source. Which forms keep a value a value is proven, not guessed: with a
// value in the template (a placeholder or a PICTROVE_ variable) it accepts
// only simple commands of programs known to keep their arguments as data,
// and the wrappers that run the rest of their words as such a command;
// pipelines and lists; redirections; every kind of quoting, backquotes with
// their un-escaping; $(…); here-documents; and plain parameter expansions.
// Anything else is refused, since a list of what is dangerous can't be
// finished. A template with no value in it is the person's own shell text
// and runs as written, with no value to reach.
class ShellWriter {
 public:
  // One piece of the template: a byte, or a value (the index of its variable).
  struct Unit {
    char c = 0;
    int value = -1;
  };
  struct Result {
    std::string line;
    std::optional<ShellRefusal> refusal;
    // A value stands in the template: the values travel only then.
    bool namesValues = false;
  };
  // The value a variable will hold, to tell which words may begin with "-"
  // and need "--" before them: one whose first value begins with it, after
  // any values before it that are empty.
  using ValueOf = std::function<std::optional<std::string>(std::string_view variable)>;

  static Result write(const std::vector<Unit>& units, const std::vector<std::string>& variables,
                      const ValueOf& valueOf);
};

}  // namespace pictrove
