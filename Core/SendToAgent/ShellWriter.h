#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pictrove {

// Writes shell source a character at a time while following where the shell
// will stand when it reads each one: in a command or a command substitution,
// inside single, double or $'…' quotes, a ${…} expansion, an arithmetic
// expression, a comment or a here-document's body, and under how many evals.
// A value is then named by a variable reference that reads as exactly the
// value there, so no value is ever shell source.
class ShellWriter {
 public:
  // One character of the source as written.
  void write(char c);
  // One brace of a doubled pair in a template: written as one brace, and a
  // pending backslash stays pending for the character after the pair.
  void writeBrace(char c);
  // Whether a value may stand here: not right after a backslash, and not in a
  // here-document's delimiter word.
  bool takesValue() const;
  // Writes a reference to the shell variable. Where the shell would evaluate
  // the value as an arithmetic expression (bash runs command substitutions
  // inside one), no value can be given safely: an empty quoted word is
  // written, which the expression refuses, and false is returned.
  bool writeValue(std::string_view variable);
  // The source written.
  std::string finish();

 private:
  enum class Kind { command, single, ansi, doubleQuoted, parameter, arithmetic, comment, hereDocument };
  struct HereDocument {
    std::string delimiter;  // as the shell compares it, quotes removed
    std::string written;    // as the operator now names it
    bool quoted = false;    // its body is taken literally
    bool stripTabs = false;
  };
  struct Frame {
    Kind kind = Kind::command;
    // A command: ')' for $(…), '`' for backquotes, 0 for the outermost.
    // Arithmetic: ')' for $((…)) and ((…)), ']' for $[…] and subscripts.
    char closer = 0;
    int depth = 0;
    // A command frame's simple command as read so far.
    bool commandPosition = true;
    bool wordStart = true;
    bool wordHasValue = false;
    std::string word;
    int evals = 0;
    bool let = false;
    // A parameter: inside double quotes; 0 the name, 1 the word, 2 a
    // substring's offset and length (arithmetic).
    bool insideDouble = false;
    int stage = 0;
    HereDocument document;
  };

  Frame& top() { return frames_.back(); }
  const Frame& top() const { return frames_.back(); }
  void take(char c);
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
  void endWord();
  void newCommand();
  void endLine();
  void push(Kind kind, char closer = 0);
  void pop();
  void append(char c);
  bool inArithmetic() const;
  int evals() const;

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
