#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/SendToAgent/ShellArguments.h"
#include "Core/SendToAgent/ShellRefusal.h"

namespace pictrove {

// Writes shell source a character at a time while following where the shell
// will stand when it reads each one: in a command or a command substitution,
// inside single, double or $'…' quotes, a ${…} expansion, an arithmetic
// expression, a comment or a here-document's body, and which word of which
// command. A value is then named by a variable reference that reads as
// exactly the value there, so no value is ever shell source.
//
// Text that another shell reads later (sh -c, eval, trap) is followed by a
// writer of its own, fed what this shell makes of the words: a value there
// is written so that this shell hands that shell the reference, which it
// expands itself from the exported variable. Where no reference can keep a
// value a value (arithmetic, a program's name, a pipe into a shell, text
// after an expansion that can't be seen through), the writer refuses.
class ShellWriter {
 public:
  ShellWriter() = default;

  // One character of the source as written.
  void write(char c);
  // One brace of a doubled pair in a template: written as one brace, which
  // a pending backslash escapes, as the shell reads it.
  void writeBrace(char c);
  // Whether a value may stand here: not right after a backslash, and not in a
  // here-document's delimiter word.
  bool takesValue() const;
  // Writes a reference to the shell variable, or refuses and writes an empty
  // quoted word in its place.
  void writeValue(std::string_view variable);
  // The source written.
  std::string finish();
  // The first value that can't be given safely, if any.
  const std::optional<ShellRefusal>& refusal() const { return refusal_; }

 private:
  enum class Kind { command, single, ansi, doubleQuoted, parameter, arithmetic, comment, hereDocument };
  struct HereDocument {
    std::string delimiter;  // as the shell compares it, quotes removed
    std::string written;    // as the operator now names it
    bool quoted = false;    // its body is taken literally
    bool stripTabs = false;
    bool intoShell = false;  // its line hands input to a shell
  };
  struct Frame {
    Kind kind = Kind::command;
    // A command: ')' for $(…), '`' for backquotes, 0 for the outermost.
    // Arithmetic: ')' for $((…)) and ((…)), ']' for $[…] and subscripts.
    char closer = 0;
    int depth = 0;
    // A command frame's simple command as read so far.
    bool commandPosition = true;
    bool inWord = false;
    bool wordQuoted = false;
    std::vector<ShellArguments::Word> words;
    ShellArguments::Word current;
    ShellArguments::Role role = ShellArguments::Role::program;
    bool redirect = false;      // the next word is a redirection's target
    bool target = false;        // the word is one
    bool hereString = false;    // …of "<" or "<<<": the command's input
    std::string hereStringValue;
    bool afterPipe = false;
    std::string valueBefore;  // a value written in this frame so far
    std::string pipedValue;   // …before this simple command began
    // The writer of the text another shell reads: the -c word, eval's words.
    std::shared_ptr<ShellWriter> child;
    bool forwarding = false;
    // A parameter: its name; inside double quotes; 0 the name, 1 the word,
    // 2 a substring's offset and length (arithmetic).
    std::string word;
    bool insideDouble = false;
    int stage = 0;
    HereDocument document;
  };

  explicit ShellWriter(ShellWriter* root) : root_(root), nested_(true) {}

  Frame& top() { return frames_.back(); }
  const Frame& top() const { return frames_.back(); }
  void take(char c);
  void takeEscaped(char c);
  void takeInCommand(char c, bool afterLess);
  void takeInParameter(char c);
  void takeInArithmetic(char c);
  void takeInHereDocument(char c);
  bool takeAfterDollar(char c);
  void readDelimiter(char c);
  // Starts the body of the next here-document waiting for one.
  void nextHereDocument();
  // Whether the line just written ends the here-document being read; its
  // delimiter is then written as the operator now names it.
  bool atDelimiterLine();
  void endDelimiter();

  // The command frame whose word the next character belongs to, and
  // whether only quotes stand between (so what is read is that word's text).
  Frame* wordBase(bool& direct);
  void beginWord();
  void endWord();
  // The simple command ends: what it makes of earlier words is checked.
  void endCommand(char separator);
  // What this shell makes of a character of a word, handed on to the
  // shell that reads the word as text.
  void yield(char c);
  // Part of a word that can't be known here (an expansion).
  void yieldUnknown();
  void poison() { poisoned_ = true; }
  // The text this level wrote for the value.
  std::string place(std::string_view variable);
  void placeHere(std::string_view variable);
  std::optional<ShellRefusal::Form> forbidden(std::string& program);
  void refuse(ShellRefusal::Form form, std::string_view variable, std::string program = {});
  void markValue(std::string_view variable);
  void endNested();

  void push(Kind kind, char closer = 0);
  void pop();
  void append(char c);
  bool inArithmetic() const;

  ShellWriter* root_ = this;
  bool nested_ = false;
  bool poisoned_ = false;
  bool suppress_ = false;  // what is taken was handed on already
  std::optional<ShellRefusal> refusal_;
  std::set<std::string, std::less<>> integers_;
  bool lineReadsInput_ = false;
  char previous_ = 0;

  std::string out_;
  std::vector<Frame> frames_{Frame{}};
  bool escaped_ = false;
  bool dollar_ = false;
  bool justOpened_ = false;  // "$(" was just written: one more "(" makes it arithmetic
  bool parenAtCommand_ = false;
  bool lessBefore_ = false;
  bool swallowParen_ = false;
  bool colon_ = false;  // ":" after a parameter's name: the next character tells which
  // A here-document operator: 1 after "<<", 2 before its word, 3 in it.
  int hereStage_ = 0;
  HereDocument reading_;
  std::size_t wordAt_ = 0;
  char delimiterQuote_ = 0;
  bool delimiterEscape_ = false;
  std::vector<HereDocument> pending_;
  // The line being written, to find a here-document's last line.
  std::size_t lineAt_ = 0;
  std::string line_;
  bool lineHasValue_ = false;
};

}  // namespace pictrove
