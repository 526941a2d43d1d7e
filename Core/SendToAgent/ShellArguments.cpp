/*
 * Works out what a shell command makes of one of its words: a program, code, a variable's name,
 * arithmetic, a file or plain data. role() reads the words before that one from left to right,
 * steps through wrappers such as sudo or env to the program they start, and lets that program's
 * argument rules decide. Words it can't read where a program must stand give unknownProgram
 * instead of a guess. The other entry points look at a whole command: whether its input runs as
 * code, which variables it declares as integers and which value it compares as a number.
 */
#include "Core/SendToAgent/ShellArguments.h"

#include <algorithm>
#include <optional>

namespace pictrove::ShellArguments {

namespace {

using Words = std::vector<Word>;
using Integers = std::set<std::string, std::less<>>;

bool oneOf(std::string_view text, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Lets "/usr/bin/env" match the tables below as "env".
std::string_view basename(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isName(std::string_view word) {
  // ASCII letters only, whatever the locale; an empty word and a leading digit are refused, as in
  // shell variable names.
  if (word.empty() || (word[0] >= '0' && word[0] <= '9')) return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// The literal start of a word, up to its first expansion or value.
std::string_view leading(const Word& word) {
  return std::string_view(word.text).substr(0, word.known() ? word.text.size() : word.literal);
}

// NAME=…, NAME+=… or NAME[…]=…: the name.
std::optional<std::string> assignedName(const Word& word) {
  // "a[2]+=5" is cut at "=" to "a[2]+", then to "a[2]", then to "a". Only the literal start is
  // read, so a word whose value is an expansion still shows its name.
  std::string_view text = leading(word);
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string_view name = text.substr(0, equals);
  if (!name.empty() && name.back() == '+') name.remove_suffix(1);
  if (const std::size_t bracket = name.find('['); bracket != std::string_view::npos) name = name.substr(0, bracket);
  if (!isName(name)) return std::nullopt;
  return std::string(name);
}

// A lone "-" is an operand, usually standard input, so two characters are needed. "+" counts
// because shells switch options off with it.
bool isOption(const Word& word) {
  const std::string_view text = leading(word);
  return text.size() > 1 && (text[0] == '-' || text[0] == '+');
}

bool isLiteral(const Word& word, std::string_view text) { return word.known() && word.text == text; }

// Words after which a command is still to come.
bool keepsCommandPosition(std::string_view word) {
  return oneOf(word, {"if", "then", "else", "elif", "do", "while", "until", "!", "{", "time", "coproc"});
}

// Whether the option word takes the word after it as its argument: a short
// option letter of `shorts` at the end of its cluster, or a long option of
// `longs` without "=".
bool takesArgument(std::string_view option, std::string_view shorts, std::initializer_list<std::string_view> longs) {
  if (option.substr(0, 2) == "--") return option.find('=') == std::string_view::npos && oneOf(option, longs);
  // The first letter that takes an argument decides, as the rest of its cluster is then that
  // argument. With "u" in `shorts`, "-nu" takes the next word, while "-uroot" already holds its
  // own.
  for (std::size_t i = 1; i < option.size(); ++i)
    if (shorts.find(option[i]) != std::string_view::npos) return i + 1 == option.size();
  return false;
}

// Option clusters among `words[from, to)` holding any letter of `letters`,
// or any of the long options.
bool hasOption(const Words& words, std::size_t from, std::size_t to, std::string_view letters,
               std::initializer_list<std::string_view> longs = {}) {
  for (std::size_t i = from; i < to && i < words.size(); ++i) {
    // Words that aren't fully known are passed over. "-xc" matches the letter "c", "+c" does not,
    // and a long option is compared without its "=value".
    if (!words[i].known() || !isOption(words[i])) continue;
    const std::string_view text = words[i].text;
    if (text.substr(0, 2) == "--") {
      const std::string_view name = text.substr(0, text.find('='));
      if (oneOf(name, longs)) return true;
      continue;
    }
    if (text[0] == '-' && text.find_first_of(letters, 1) != std::string_view::npos) return true;
  }
  return false;
}

bool isTerminal(std::string_view program) {
  return oneOf(program, {"xterm", "uxterm", "lxterm", "koi8rxterm", "x-terminal-emulator", "konsole", "urxvt", "rxvt",
                         "rxvt-unicode", "st", "alacritty", "gnome-terminal", "xfce4-terminal", "mate-terminal",
                         "terminator", "tilix", "lxterminal", "qterminal", "terminology", "sakura"});
}

// `current` is not in `w`: index n stands for its place right after the last word. at() and
// command() call each other through the wrappers, each time with a start further to the right, so
// the descent ends.
struct Scan {
  const Words& w;
  const Word& current;
  const Integers& integers;
  std::size_t n = w.size();  // the index of `current`

  // The role of `current` in the command that starts at `i`.
  Reading at(std::size_t i) const {
    while (i < n && w[i].known() && (keepsCommandPosition(w[i].text) || assignedName(w[i]))) ++i;
    // Only keywords and assignments came before, so `current` is itself an assignment or the
    // program's name. An assignment to an integer variable is evaluated, hence arithmetic and not
    // data.
    if (i == n) {
      if (auto name = assignedName(current)) return {integers.contains(*name) ? Role::arithmetic : Role::data, {}};
      return {Role::program, {}};
    }
    if (!w[i].known()) return {Role::unknownProgram, {}};
    return command(basename(w[i].text), i + 1);
  }

  // Where the command a wrapper runs starts, its options (and, with
  // `assignments`, NAME=value words) skipped: n when `current` is that
  // command's name, past n when `current` is an option or its argument.
  std::size_t wrapped(std::size_t j, std::string_view shorts, std::initializer_list<std::string_view> longs = {},
                      bool assignments = false) const {
    while (j < n) {
      const Word& x = w[j];
      if (isLiteral(x, "--")) return j + 1;
      if (x.known() && isOption(x)) {
        // Stepping by two may pass n, which is how an option's argument shows. For "sudo -u"
        // before `current`, j goes from 1 to 3 while n is 2; with "sudo -u root" j lands on n, 3,
        // and `current` is the program.
        j += takesArgument(x.text, shorts, longs) ? 2 : 1;
        continue;
      }
      if (assignments && x.known() && assignedName(x)) {
        ++j;
        continue;
      }
      return j;
    }
    // `current` would be the command's name by position but reads as an option, so the result is
    // moved past n.
    if (j == n && isOption(current)) return n + 1;
    return j;
  }

  Reading through(std::size_t start) const { return start > n ? Reading{} : at(start); }

  // The role of `current` among a shell's arguments, which start at `j`. The options decide what
  // the first operand is: code after -c, plain data after -s, otherwise a script file. Later
  // operands are only parameters of that script.
  Reading shell(std::size_t j) const {
    bool command = false;
    bool input = false;
    while (j < n) {
      const Word& x = w[j];
      // This word could itself be an option such as -c, so nothing after it can be judged.
      if (!x.known()) return {Role::unknownProgram, {}};
      if (x.text == "--") {
        ++j;
        break;
      }
      if (!isOption(x)) break;
      if (x.text.substr(0, 2) == "--") {
        j += oneOf(x.text, {"--rcfile", "--init-file"}) ? 2 : 1;
        continue;
      }
      bool skip = false;
      for (char c : std::string_view(x.text).substr(1)) {
        command = command || c == 'c';
        input = input || c == 's';
        // -o and -O take the next word: in "bash -eo pipefail -c" the step over "-eo" also covers
        // "pipefail", and -c is still seen.
        skip = skip || c == 'o' || c == 'O';
      }
      j += skip ? 2 : 1;
    }
    // `current` is the argument of the last option, not an operand.
    if (j > n) return {};
    if (j == n) {
      // A value among the options could be -c.
      if (isOption(current)) return {Role::unknownProgram, {}};
      return {command ? Role::script : (input ? Role::data : Role::file), {}};
    }
    return {};
  }

  // The role of `current` as an argument of `name`, whose arguments start at `a`. Builtins with
  // rules of their own come first, then wrappers, which hand over to the command they run, then
  // programs that start a shell; the fallback for other names must stay last.
  Reading command(std::string_view name, std::size_t a) const {
    const std::size_t k = n - a;  // where `current` stands among the arguments
    auto previous = [&](std::string_view text) { return n > a && isLiteral(w[n - 1], text); };
    // The last option before `current` ends with one of `letters`: `current` is its argument.
    auto argumentOf = [&](std::string_view letters) {
      // Looks at the end of the cluster, so "read -rp" counts as -p. Long options are left out, as
      // their last letter means nothing.
      if (n <= a || !w[n - 1].known() || !isOption(w[n - 1]) || w[n - 1].text.substr(0, 2) == "--") return false;
      return letters.find(w[n - 1].text.back()) != std::string_view::npos;
    };
    if (name == "eval") return {Role::source, {}};
    if (name == "let") return {Role::arithmetic, {}};
    if (name == "alias") return {Role::shellText, "alias"};
    // Only the first operand is code or a file; for trap the words after it are signal names. If j
    // stops before n, an operand already stands there and `current` is plain.
    if (name == "trap" || name == "." || name == "source") {
      std::size_t j = a;
      while (j < n && w[j].known() && isOption(w[j])) ++j;
      if (j < n && isLiteral(w[j], "--")) ++j;
      if (j != n || isOption(current)) return {};
      return {name == "trap" ? Role::script : Role::file, {}};
    }
    if (oneOf(name, {"declare", "typeset", "local", "export", "readonly"})) {
      if (isOption(current)) return {};
      auto assigned = assignedName(current);
      if (!assigned) return {Role::name, {}};
      // Tested before -n: "declare -i x=…" evaluates its value, and so does a later assignment to
      // a name already known as an integer. With -n the value is the name of another variable.
      if (hasOption(w, a, n, "i") || integers.contains(*assigned)) return {Role::arithmetic, {}};
      if (hasOption(w, a, n, "n")) return {Role::name, {}};
      return {};
    }
    if (name == "unset") return {isOption(current) ? Role::data : Role::name, {}};
    if (name == "printf") {
      // -v stores the output in a variable, with the name apart or joined to the option.
      if (previous("-v") || (k == 0 && leading(current).substr(0, 2) == "-v")) return {Role::name, {}};
      return {};
    }
    if (name == "read") {
      if (argumentOf("dip")) return {};
      return {Role::name, {}};
    }
    if (name == "mapfile" || name == "readarray") {
      if (argumentOf("C")) return {Role::shellText, std::string(name) + " -C"};
      if (argumentOf("d")) return {};
      return {Role::name, {}};
    }
    // The first argument is the string of option letters, the second the variable that getopts
    // sets.
    if (name == "getopts") return {k == 1 ? Role::name : Role::data, {}};
    if (name == "[[" || name == "[" || name == "test") return {previous("-v") ? Role::name : Role::data, {}};
    if (name == "for" || name == "select") return {k == 0 ? Role::name : Role::data, {}};
    if (name == "command") {
      // With -v or -V the command is only looked up and not run, so its words are plain.
      if (hasOption(w, a, n, "vV")) return {};
      return through(wrapped(a, ""));
    }
    if (oneOf(name, {"builtin", "nohup", "time", "setsid"})) return through(wrapped(a, ""));
    if (name == "exec") return through(wrapped(a, "a"));
    if (name == "nice") return through(wrapped(a, "n", {"--adjustment"}));
    if (name == "ionice") return through(wrapped(a, "cn", {"--class", "--classdata"}));
    if (name == "stdbuf") return through(wrapped(a, "ioe", {"--input", "--output", "--error"}));
    if (name == "xargs")
      return through(wrapped(a, "adEILnPs", {"--arg-file", "--delimiter", "--max-lines", "--max-args", "--max-procs",
                                             "--max-chars", "--process-slot-var"}));
    if (name == "timeout") {
      // The first operand is the duration and the command follows it. For "timeout -s KILL 5" the
      // duration is at index 3, so `current` at 4 is the program.
      const std::size_t duration = wrapped(a, "sk", {"--signal", "--kill-after"});
      if (duration >= n) return {};
      return through(duration + 1);
    }
    if (name == "env") {
      if (hasOption(w, a, n, "S", {"--split-string"}) || leading(current).substr(0, 2) == "-S")
        return {Role::shellText, "env -S"};
      return through(wrapped(a, "uC", {"--unset", "--chdir"}, true));
    }
    if (name == "sudo" || name == "doas") {
      // These options make sudo or doas start a shell, so the words are no longer plain arguments
      // of a program.
      if (hasOption(w, a, n, name == "sudo" ? "si" : "s", {"--shell", "--login"}))
        return {Role::shellText, std::string(name) + " -s"};
      return through(wrapped(a, name == "sudo" ? "ugCDhprtTU" : "uC",
                             {"--user", "--group", "--chdir", "--host", "--prompt", "--role", "--type",
                              "--command-timeout", "--other-user", "--close-from"},
                             true));
    }
    if (name == "find") {
      // Skips each -exec clause already closed by ";" or "+". One still open at n holds `current`,
      // which is then read as part of the command after the switch; outside such a clause it
      // belongs to find.
      for (std::size_t j = a; j < n; ++j) {
        if (!w[j].known() || !oneOf(w[j].text, {"-exec", "-execdir", "-ok", "-okdir"})) continue;
        std::size_t end = j + 1;
        while (end < n && !(w[end].known() && (w[end].text == ";" || w[end].text == "+"))) ++end;
        if (end == n) return at(j + 1);
        j = end;
      }
      return {};
    }
    if (name == "busybox") {
      // The first argument picks the built-in tool, so it counts as a program, and the rest follow
      // that tool's rules: "busybox sh -c" reads like "sh -c".
      if (k == 0) return {Role::program, {}};
      if (!w[a].known()) return {Role::unknownProgram, {}};
      return command(basename(w[a].text), a + 1);
    }
    if (oneOf(name, {"ssh", "slogin", "tmux", "screen", "byobu", "su", "runuser", "sg", "script", "parallel", "at",
                     "batch", "watch"}))
      return {Role::shellText, std::string(name)};
    if (isShell(name)) return shell(a);
    if (isTerminal(name)) {
      // gnome-terminal runs what follows "--" (or -x); the others what
      // follows -e, as an argument list. A command given as one text for
      // the terminal to split is shell text of its own.
      const bool argv = name == "gnome-terminal" || name == "xfce4-terminal" || name == "mate-terminal" ||
                        name == "terminator" || name == "tilix" || name == "lxterminal" || name == "qterminal" ||
                        name == "terminology" || name == "sakura";
      for (std::size_t j = a; j < n; ++j) {
        if (!w[j].known()) continue;
        const std::string& t = w[j].text;
        if (t == "--" || t == "-x" || t == "--execute" || (!argv && (t == "-e" || t == "--command")))
          return at(j + 1);
        if (argv && (t == "-e" || t == "--command" || t.starts_with("--command=")))
          return {Role::shellText, std::string(name) + " " + t.substr(0, t.find('='))};
      }
      return {};
    }
    // Any other program: a shell among its arguments, as in
    // "systemd-run bash -c …", still reads its -c text.
    for (std::size_t j = a; j < n; ++j) {
      // A shell that leaves `current` as data doesn't end the loop, since a later word may name
      // another shell.
      if (!w[j].known() || !isShell(basename(w[j].text))) continue;
      Reading inner = shell(j + 1);
      if (inner.role != Role::data) return inner;
    }
    return {};
  }

  // The program the command starting at `i` runs in the end and where its
  // arguments start; empty when it can't be known.
  std::pair<std::string, std::size_t> resolve(std::size_t i) const {
    while (i < n && w[i].known() && (keepsCommandPosition(w[i].text) || assignedName(w[i]))) ++i;
    if (i >= n || !w[i].known()) return {};
    const std::string name(basename(w[i].text));
    const std::size_t a = i + 1;
    // n means there is no command further in. It also covers a wrapper with nothing after its
    // options, which is then itself the program returned. "sudo -u root bash" starts again at
    // index 3 and gives "bash" with its arguments from 4.
    std::size_t start = n;
    if (name == "command" && !hasOption(w, a, n, "vV")) start = wrapped(a, "");
    else if (oneOf(name, {"builtin", "nohup", "time", "setsid"})) start = wrapped(a, "");
    else if (name == "exec") start = wrapped(a, "a");
    else if (name == "nice") start = wrapped(a, "n", {"--adjustment"});
    else if (name == "stdbuf") start = wrapped(a, "ioe", {"--input", "--output", "--error"});
    else if (name == "env") start = wrapped(a, "uC", {"--unset", "--chdir"}, true);
    else if (name == "sudo" || name == "doas") start = wrapped(a, "ugCDhprtTU", {"--user"}, true);
    else if (name == "timeout") start = wrapped(a, "sk", {"--signal", "--kill-after"}) + 1;
    if (start < n) return resolve(start);
    return {name, a};
  }
};

}  // namespace

// Compares the bare name, so a path must go through basename first.
bool isShell(std::string_view program) {
  return oneOf(program, {"sh", "bash", "dash", "zsh", "ksh", "mksh", "ksh93", "ash", "posh", "rbash", "yash", "oksh",
                         "lksh", "pdksh"});
}

// `words` holds only what stands before `current`; `integers` names the variables whose
// assignments are evaluated as arithmetic.
Reading role(const std::vector<Word>& words, const Word& current, const Integers& integers) {
  return Scan{words, current, integers}.at(0);
}

bool readsInputAsCode(const std::vector<Word>& words) {
  // The whole command is in `words`, so an empty word takes the place after its end and Scan can
  // be used unchanged.
  const Word none;
  const Integers noIntegers;
  const Scan scan{words, none, noIntegers};
  const auto [program, a] = scan.resolve(0);
  if (program == "eval" || program == "." || program == "source") return true;
  // With -c the code comes from the argument, and the input is only data for it.
  if (isShell(program)) return !hasOption(words, a, words.size(), "c");
  if (program == "xargs") {
    // With a replacement text the input is put inside the command's own words, which may be code,
    // so the program no longer matters.
    if (hasOption(words, a, words.size(), "Ii", {"--replace"})) return true;
    const std::size_t start = scan.wrapped(a, "adEILnPs", {"--arg-file", "--delimiter", "--max-lines", "--max-args",
                                                           "--max-procs", "--max-chars", "--process-slot-var"});
    // Without a command xargs runs echo, which only prints its input.
    if (start >= words.size()) return false;
    const auto [inner, at] = scan.resolve(start);
    // Its input becomes a shell's script file, or words of eval's text; a
    // shell's -c text gets it as arguments only.
    if (isShell(inner)) return !hasOption(words, at, words.size(), "c");
    return inner == "eval" || inner == "." || inner == "source";
  }
  return false;
}

std::vector<std::string> integerNames(const std::vector<Word>& words) {
  std::size_t i = 0;
  while (i < words.size() && words[i].known() && assignedName(words[i])) ++i;
  if (i >= words.size() || !words[i].known() ||
      !oneOf(words[i].text, {"declare", "typeset", "local", "export", "readonly"}) ||
      !hasOption(words, i + 1, words.size(), "i"))
    return {};
  std::vector<std::string> out;
  for (std::size_t j = i + 1; j < words.size(); ++j) {
    // For "declare -i n=1 m" the result is n and m: a name counts with or without a value. A word
    // that starts with an expansion gives none, as its name can't be read.
    if (isOption(words[j])) continue;
    if (auto name = assignedName(words[j])) out.push_back(*name);
    else if (words[j].known() && isName(words[j].text)) out.push_back(words[j].text);
  }
  return out;
}

// The variable of the first value that stands beside a numeric comparison, empty when there is
// none. It matters because "[[" evaluates both sides of -eq and its kin as arithmetic expressions,
// not as plain numbers.
std::string comparedValue(const std::vector<Word>& words) {
  std::size_t i = 0;
  while (i < words.size() && words[i].known() && keepsCommandPosition(words[i].text)) ++i;
  if (i >= words.size() || !words[i].known() || !oneOf(words[i].text, {"[[", "[", "test"})) return {};
  for (std::size_t j = i + 1; j < words.size(); ++j) {
    if (!words[j].known() || !oneOf(words[j].text, {"-eq", "-ne", "-lt", "-le", "-gt", "-ge"})) continue;
    // j starts after the test word, so j - 1 is a valid index. The left side is tried before the
    // right, and an operator without a value on either side lets the loop go on to the next.
    if (words[j - 1].hasValue) return words[j - 1].variable;
    if (j + 1 < words.size() && words[j + 1].hasValue) return words[j + 1].variable;
  }
  return {};
}

}  // namespace pictrove::ShellArguments
