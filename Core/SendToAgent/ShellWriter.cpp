#include "Core/SendToAgent/ShellWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Core/SendToAgent/ShellQuote.h"

namespace pictrove {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isNameCharacter(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool endsWord(char c) { return isBlank(c) || c == '\n' || (c != 0 && std::strchr(";&|<>()", c) != nullptr); }

bool isName(std::string_view word) {
  if (word.empty() || (word[0] >= '0' && word[0] <= '9')) return false;
  for (char c : word)
    if (!isNameCharacter(c)) return false;
  return true;
}

// NAME=… or NAME[…]=…: an assignment, after which a command may still follow.
bool isAssignment(std::string_view word) {
  std::size_t end = word.find_first_of("=[");
  return end != std::string_view::npos && isName(word.substr(0, end));
}

// Words after which the next word is still a command.
bool keepsCommandPosition(std::string_view word) {
  for (std::string_view kept : {"if", "then", "else", "elif", "do", "while", "until", "!", "{", "time", "command",
                                "builtin"})
    if (word == kept) return true;
  return false;
}

std::string escaped(std::string_view text, std::string_view specials) {
  std::string out;
  for (char c : text) {
    if (specials.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string inSingleQuotes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out;
}

}  // namespace

void ShellWriter::append(char c) {
  out_ += c;
  if (c == '\n') {
    lineAt_ = out_.size();
    line_.clear();
    lineHasValue_ = false;
  } else {
    line_ += c;
  }
}

void ShellWriter::push(Kind kind, char closer) {
  Frame frame;
  frame.kind = kind;
  frame.closer = closer;
  frames_.push_back(std::move(frame));
}

void ShellWriter::pop() {
  if (frames_.size() > 1) frames_.pop_back();
}

void ShellWriter::write(char c) { take(c); }

void ShellWriter::writeBrace(char c) {
  if (escaped_) {
    append(c);
    return;
  }
  take(c);
}

bool ShellWriter::takesValue() const { return !escaped_ && hereStage_ == 0; }

void ShellWriter::take(char c) {
  const bool afterParen = std::exchange(parenAtCommand_, false);
  const bool afterLess = std::exchange(lessBefore_, false);
  const bool opened = std::exchange(justOpened_, false);
  if (std::exchange(swallowParen_, false) && c == ')') {
    append(c);
    return;
  }
  if (hereStage_ != 0) {
    readDelimiter(c);
    return;
  }
  if (escaped_) {
    escaped_ = false;
    if (top().kind == Kind::command) {
      top().word += c;
      top().wordStart = false;
    }
    append(c);
    return;
  }
  if (opened && c == '(' && top().kind == Kind::command && top().closer == ')') {
    top().kind = Kind::arithmetic;  // "$((": arithmetic, not a command
    append(c);
    return;
  }
  if (std::exchange(dollar_, false) && takeAfterDollar(c)) return;
  switch (top().kind) {
    case Kind::command:
      if (c == '(' && afterParen) {
        // "((" where a command goes: bash's arithmetic command.
        if (top().closer == ')' && top().depth > 0) --top().depth;
        append(c);
        push(Kind::arithmetic, ')');
        return;
      }
      takeInCommand(c, afterLess);
      return;
    case Kind::single:
      append(c);
      if (c == '\'') pop();
      return;
    case Kind::ansi:
      if (c == '\\') escaped_ = true;
      append(c);
      if (c == '\'') pop();
      return;
    case Kind::doubleQuoted:
      append(c);
      if (c == '\\') escaped_ = true;
      else if (c == '$') dollar_ = true;
      else if (c == '"') pop();
      else if (c == '`') push(Kind::command, '`');
      return;
    case Kind::parameter: takeInParameter(c); return;
    case Kind::arithmetic: takeInArithmetic(c); return;
    case Kind::comment:
      if (c == '\n') {
        pop();
        take(c);
        return;
      }
      append(c);
      return;
    case Kind::hereDocument: takeInHereDocument(c); return;
  }
}

bool ShellWriter::takeAfterDollar(char c) {
  const Kind kind = top().kind;
  const bool inDouble = kind == Kind::doubleQuoted || kind == Kind::hereDocument ||
                        (kind == Kind::parameter && top().insideDouble);
  switch (c) {
    case '(':
      append(c);
      push(Kind::command, ')');
      justOpened_ = true;
      return true;
    case '{':
      append(c);
      push(Kind::parameter);
      top().insideDouble = inDouble;
      return true;
    case '[':
      append(c);
      push(Kind::arithmetic, ']');
      return true;
    case '\'':
      if (inDouble || kind == Kind::arithmetic) return false;
      append(c);
      push(Kind::ansi);
      return true;
    default: return false;
  }
}

void ShellWriter::takeInCommand(char c, bool afterLess) {
  Frame& frame = top();
  auto inWord = [&] {
    frame.word += c;
    frame.wordStart = false;
  };
  switch (c) {
    case '\\':
      inWord();
      append(c);
      escaped_ = true;
      return;
    case '\'':
    case '"':
      inWord();
      append(c);
      push(c == '"' ? Kind::doubleQuoted : Kind::single);
      return;
    case '`':
      if (frame.closer == '`') {
        endWord();
        append(c);
        pop();
        return;
      }
      inWord();
      append(c);
      push(Kind::command, '`');
      return;
    case '$':
      inWord();
      append(c);
      dollar_ = true;
      return;
    case '#':
      if (frame.wordStart) {
        append(c);
        push(Kind::comment);
        return;
      }
      inWord();
      append(c);
      return;
    case '[':
      if (frame.commandPosition && !frame.wordHasValue && isName(frame.word)) {
        // NAME[…]= : bash reads the subscript as arithmetic.
        inWord();
        append(c);
        push(Kind::arithmetic, ']');
        return;
      }
      inWord();
      append(c);
      return;
    case '(': {
      endWord();
      const bool atCommand = frame.commandPosition;
      if (frame.closer == ')') ++frame.depth;
      newCommand();
      append(c);
      parenAtCommand_ = atCommand;
      return;
    }
    case ')':
      endWord();
      append(c);
      if (frame.closer == ')' && frame.depth == 0) {
        pop();
        return;
      }
      if (frame.depth > 0) --frame.depth;
      newCommand();
      return;
    case '<':
      endWord();
      append(c);
      if (afterLess) {
        hereStage_ = 1;
        reading_ = HereDocument{};
      } else {
        lessBefore_ = true;
      }
      return;
    case ';':
    case '&':
    case '|':
      endWord();
      newCommand();
      append(c);
      return;
    case '\n':
      endWord();
      newCommand();
      append(c);
      nextHereDocument();
      return;
    default:
      if (isBlank(c) || c == '>') {
        endWord();
        append(c);
        return;
      }
      inWord();
      append(c);
      return;
  }
}

void ShellWriter::takeInParameter(char c) {
  Frame& frame = top();
  if (std::exchange(colon_, false)) {
    // ${x:-…} ${x:=…} ${x:?…} ${x:+…} take a word; ${x:offset:length} is arithmetic.
    frame.stage = (c == '-' || c == '=' || c == '?' || c == '+') ? 1 : 2;
    if (frame.stage == 1) {
      append(c);
      return;
    }
  }
  if (frame.stage == 0) {
    const bool first = frame.word.empty();
    if (c == '}') {
      append(c);
      pop();
    } else if (c == '[') {
      append(c);
      push(Kind::arithmetic, ']');
    } else if (c == ':') {
      append(c);
      colon_ = true;
    } else if (isNameCharacter(c) || (first && std::strchr("#!@*?$-", c) != nullptr)) {
      frame.word += c;
      append(c);
    } else {
      frame.stage = 1;
      append(c);
    }
    return;
  }
  append(c);
  switch (c) {
    case '\\': escaped_ = true; break;
    case '$': dollar_ = true; break;
    case '\'':
      if (!frame.insideDouble) push(Kind::single);
      break;
    case '"': push(Kind::doubleQuoted); break;
    case '`': push(Kind::command, '`'); break;
    case '{': ++frame.depth; break;
    case '}':
      if (frame.depth == 0) pop();
      else --frame.depth;
      break;
    default: break;
  }
}

void ShellWriter::takeInArithmetic(char c) {
  Frame& frame = top();
  append(c);
  switch (c) {
    case '\\': escaped_ = true; break;
    case '$': dollar_ = true; break;
    case '`': push(Kind::command, '`'); break;
    case '"': push(Kind::doubleQuoted); break;
    case '(':
    case '[':
      if ((c == '(') == (frame.closer == ')')) ++frame.depth;
      break;
    case ')':
    case ']':
      if ((c == ')') != (frame.closer == ')')) break;
      if (frame.depth > 0) {
        --frame.depth;
        break;
      }
      pop();
      swallowParen_ = c == ')';
      break;
    default: break;
  }
}

void ShellWriter::nextHereDocument() {
  if (pending_.empty()) return;
  push(Kind::hereDocument);
  top().document = pending_.front();
  pending_.erase(pending_.begin());
}

bool ShellWriter::atDelimiterLine() {
  const HereDocument& document = top().document;
  if (lineHasValue_) return false;
  std::string_view line = line_;
  std::size_t tabs = 0;
  if (document.stripTabs)
    while (tabs < line.size() && line[tabs] == '\t') ++tabs;
  if (line.substr(tabs) != document.delimiter) return false;
  if (document.quoted) out_.replace(lineAt_, std::string::npos, std::string(tabs, '\t') + document.written);
  return true;
}

void ShellWriter::takeInHereDocument(char c) {
  const HereDocument& document = top().document;
  if (c == '\n' && atDelimiterLine()) {
    pop();
    append(c);
    nextHereDocument();
    return;
  }
  if (document.quoted) {
    // The operator no longer quotes the delimiter, so the body is escaped
    // to stay exactly as written.
    if (c == '\\' || c == '$' || c == '`') out_ += '\\';
    append(c);
    return;
  }
  append(c);
  if (c == '\\') escaped_ = true;
  else if (c == '$') dollar_ = true;
  else if (c == '`') push(Kind::command, '`');
}

void ShellWriter::readDelimiter(char c) {
  if (hereStage_ == 1) {
    if (c == '<') {  // "<<<": a here-string, not a here-document
      hereStage_ = 0;
      append(c);
      return;
    }
    hereStage_ = 2;
    if (c == '-') {
      reading_.stripTabs = true;
      append(c);
      return;
    }
  }
  if (hereStage_ == 2) {
    if (isBlank(c)) {
      append(c);
      return;
    }
    if (endsWord(c)) {
      hereStage_ = 0;
      take(c);
      return;
    }
    hereStage_ = 3;
    wordAt_ = out_.size();
    delimiterQuote_ = 0;
    delimiterEscape_ = false;
  }
  if (delimiterEscape_) {
    delimiterEscape_ = false;
    reading_.delimiter += c;
  } else if (delimiterQuote_ != 0) {
    if (c == delimiterQuote_) delimiterQuote_ = 0;
    else if (c == '\\' && delimiterQuote_ == '"') delimiterEscape_ = true;
    else reading_.delimiter += c;
  } else if (endsWord(c)) {
    endDelimiter();
    take(c);
    return;
  } else if (c == '\'' || c == '"') {
    delimiterQuote_ = c;
    reading_.quoted = true;
  } else if (c == '\\') {
    delimiterEscape_ = true;
    reading_.quoted = true;
  } else {
    reading_.delimiter += c;
  }
  append(c);
}

void ShellWriter::endDelimiter() {
  hereStage_ = 0;
  reading_.written = reading_.delimiter;
  if (reading_.quoted) {
    // A quoted delimiter keeps the body from every expansion, so no value
    // could be named in it: it is written unquoted and the body escaped.
    if (reading_.delimiter.empty() || !std::all_of(reading_.delimiter.begin(), reading_.delimiter.end(), isNameCharacter))
      reading_.written = "PICTROVE_END";
    out_.replace(wordAt_, std::string::npos, reading_.written);
  }
  pending_.push_back(std::move(reading_));
  reading_ = HereDocument{};
}

void ShellWriter::endWord() {
  Frame& frame = top();
  if (frame.word.empty() && !frame.wordHasValue) return;
  if (frame.commandPosition) {
    if (frame.wordHasValue) {
      frame.commandPosition = false;
    } else if (frame.word == "eval") {
      ++frame.evals;
    } else if (frame.word == "let") {
      frame.let = true;
      frame.commandPosition = false;
    } else if (!keepsCommandPosition(frame.word) && !isAssignment(frame.word)) {
      frame.commandPosition = false;
    }
  }
  frame.word.clear();
  frame.wordHasValue = false;
  frame.wordStart = true;
}

void ShellWriter::newCommand() {
  Frame& frame = top();
  frame.commandPosition = true;
  frame.evals = 0;
  frame.let = false;
}

bool ShellWriter::inArithmetic() const {
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
    if (frame->kind == Kind::arithmetic || (frame->kind == Kind::parameter && frame->stage == 2)) return true;
    if (frame->kind == Kind::command) return frame->let;
    if (frame->kind == Kind::hereDocument) return false;
  }
  return false;
}

int ShellWriter::evals() const {
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
    if (frame->kind == Kind::command) return frame->evals;
    if (frame->kind == Kind::hereDocument) return 0;
  }
  return 0;
}

bool ShellWriter::writeValue(std::string_view variable) {
  const std::string reference = "\"${" + std::string(variable) + "}\"";
  const Kind kind = top().kind;
  justOpened_ = parenAtCommand_ = swallowParen_ = lessBefore_ = false;
  // ${x:{…}}: no -, =, ? or + after the colon, so an offset (arithmetic).
  if (kind == Kind::parameter && std::exchange(colon_, false)) top().stage = 2;
  const bool given = !inArithmetic();
  std::string text;
  if (!given) {
    text = "''";
  } else if (const int levels = evals(); levels > 0) {
    // Each eval parses its words once more: what the first parse leaves
    // must still read as the reference after the evals that follow.
    std::string needed = reference;
    for (int i = 1; i < levels; ++i) needed = ShellQuote::quote(needed);
    switch (kind) {
      case Kind::single: text = inSingleQuotes(needed); break;
      case Kind::ansi: text = escaped(needed, "\\'"); break;
      case Kind::doubleQuoted: text = escaped(needed, "\\$`\""); break;
      case Kind::parameter:
        text = top().insideDouble ? escaped(needed, "\\$`\"") : ShellQuote::quote(needed);
        break;
      default: text = ShellQuote::quote(needed); break;
    }
  } else {
    switch (kind) {
      case Kind::single: text = "'" + reference + "'"; break;
      case Kind::ansi:
        // Reopened as a plain quote, as every shell reads it (dash has no $'…').
        text = "'" + reference + "'";
        top().kind = Kind::single;
        break;
      case Kind::doubleQuoted: text = "\"" + reference + "\""; break;
      case Kind::hereDocument: text = "${" + std::string(variable) + "}"; break;
      default: text = reference; break;
    }
  }
  if (std::exchange(dollar_, false)) {
    // A bare $ just before: kept a plain $, never the start of $'…' or ${…}.
    if (kind == Kind::hereDocument) out_.insert(out_.size() - 1, "\\");
    else if (kind == Kind::command || kind == Kind::parameter) text = "\"\"" + text;
  }
  out_ += text;
  lineHasValue_ = true;
  if (kind == Kind::command) {
    top().wordStart = false;
    top().wordHasValue = true;
  }
  return given;
}

std::string ShellWriter::finish() {
  if (hereStage_ == 3) endDelimiter();
  if (top().kind == Kind::hereDocument) atDelimiterLine();
  return out_;
}

}  // namespace pictrove
