#include "Core/SendToAgent/ShellWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Core/SendToAgent/ShellQuote.h"

namespace pictrove {

namespace {

using ShellArguments::Role;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isNameCharacter(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool endsWord(char c) { return isBlank(c) || c == '\n' || (c != 0 && std::strchr(";&|<>()", c) != nullptr); }

bool isName(std::string_view word) {
  if (word.empty() || (word[0] >= '0' && word[0] <= '9')) return false;
  return std::all_of(word.begin(), word.end(), isNameCharacter);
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

bool isSubstitution(char closer) { return closer == ')' || closer == '`'; }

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

void ShellWriter::refuse(ShellRefusal::Form form, std::string_view variable, std::string program) {
  if (!root_->refusal_) root_->refusal_ = ShellRefusal{form, std::string(variable), std::move(program)};
}

void ShellWriter::write(char c) {
  take(c);
  previous_ = c;
}

void ShellWriter::writeBrace(char c) {
  if (escaped_) {
    takeEscaped(c);
    return;
  }
  write(c);
}

bool ShellWriter::takesValue() const { return !escaped_ && hereStage_ == 0; }

// Words

ShellWriter::Frame* ShellWriter::wordBase(bool& direct) {
  direct = true;
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
    switch (frame->kind) {
      case Kind::command: return frame->inWord ? &*frame : nullptr;
      case Kind::single:
      case Kind::doubleQuoted: break;
      case Kind::ansi:
      case Kind::parameter: direct = false; break;
      default: return nullptr;
    }
    if (frame->kind == Kind::parameter && frame->stage == 2) return nullptr;
  }
  return nullptr;
}

void ShellWriter::yield(char c) {
  bool direct = false;
  Frame* base = wordBase(direct);
  if (base == nullptr || !direct) return;
  base->current.text += c;
  if (base->forwarding && !suppress_) base->child->write(c);
}

void ShellWriter::yieldUnknown() {
  bool direct = false;
  Frame* base = wordBase(direct);
  if (base == nullptr) return;
  if (base->current.known()) base->current.literal = base->current.text.size();
  base->current.dynamic = true;
  if (base->forwarding && !suppress_) base->child->poison();
}

void ShellWriter::beginWord() {
  Frame& frame = top();
  frame.inWord = true;
  frame.wordQuoted = false;
  frame.current = {};
  frame.target = std::exchange(frame.redirect, false);
  if (frame.target) {
    frame.role = Role::data;
    return;
  }
  frame.role = ShellArguments::role(frame.words, frame.current, integers_).role;
  if (poisoned_ || (frame.role != Role::script && frame.role != Role::source)) return;
  if (frame.role == Role::source && frame.child) {
    frame.child->write(' ');  // eval joins its words with spaces
  } else {
    if (frame.child) frame.child->endNested();
    frame.child.reset(new ShellWriter(root_));
  }
  frame.forwarding = true;
}

void ShellWriter::endWord() {
  Frame& frame = top();
  if (frame.kind != Kind::command || !frame.inWord) return;
  frame.inWord = false;
  frame.forwarding = false;
  // A backslash before a line break leaves no word behind.
  const bool word = frame.wordQuoted || !frame.current.known() || !frame.current.text.empty();
  if (frame.role == Role::script && frame.child && (word || frame.target)) {
    frame.child->endNested();
    frame.child.reset();
  }
  if (!word) return;
  if (frame.target) {
    if (frame.hereString && frame.current.hasValue) frame.hereStringValue = frame.current.variable;
    frame.hereString = false;
    return;
  }
  frame.words.push_back(std::move(frame.current));
  frame.current = {};
  frame.commandPosition = ShellArguments::role(frame.words, frame.current, integers_).role == Role::program;
}

void ShellWriter::endCommand(char separator) {
  Frame& frame = top();
  if (frame.kind != Kind::command) return;
  endWord();
  if (!frame.words.empty()) {
    const bool reads = ShellArguments::readsInputAsCode(frame.words);
    if (reads && frame.afterPipe && !frame.pipedValue.empty()) refuse(ShellRefusal::Form::input, frame.pipedValue);
    if (reads && !frame.hereStringValue.empty()) refuse(ShellRefusal::Form::input, frame.hereStringValue);
    if (reads) lineReadsInput_ = true;
    if (std::string compared = ShellArguments::comparedValue(frame.words); !compared.empty())
      refuse(ShellRefusal::Form::arithmetic, compared);
    for (std::string& name : ShellArguments::integerNames(frame.words)) integers_.insert(std::move(name));
  }
  if (frame.child) frame.child->endNested();
  frame.child.reset();
  frame.forwarding = false;
  frame.words.clear();
  frame.current = {};
  frame.commandPosition = true;
  frame.redirect = frame.target = frame.hereString = false;
  frame.hereStringValue.clear();
  frame.pipedValue = frame.valueBefore;
  // "|" and "|&" pipe, into a subshell too; "||" does not.
  if (separator == '|') frame.afterPipe = previous_ != '|';
  else if (!(separator == '&' && previous_ == '|') && separator != '(') frame.afterPipe = false;
}

void ShellWriter::endNested() {
  while (frames_.size() > 1 && top().kind != Kind::command) pop();
  endCommand(0);
}

// Reading

void ShellWriter::takeEscaped(char c) {
  escaped_ = false;
  const Kind kind = top().kind;
  if (kind == Kind::command && c != '\n') {
    top().wordQuoted = true;
    yield(c);
  } else if (kind == Kind::doubleQuoted) {
    if (c == '\n') {
    } else if (std::strchr("$`\"\\", c) != nullptr) {
      yield(c);
    } else {
      yield('\\');
      yield(c);
    }
  }
  append(c);
}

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
    takeEscaped(c);
    return;
  }
  if (opened && c == '(' && top().kind == Kind::command && top().closer == ')') {
    top().kind = Kind::arithmetic;  // "$((": arithmetic, not a command
    append(c);
    return;
  }
  if (std::exchange(dollar_, false)) {
    if (takeAfterDollar(c)) return;
    if (isNameCharacter(c) || std::strchr("@*#?$!-", c) != nullptr) yieldUnknown();
    else yield('$');
  }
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
      else yield(c);
      return;
    case Kind::ansi:
      if (c == '\\') escaped_ = true;
      append(c);
      if (c == '\'') pop();
      return;
    case Kind::doubleQuoted:
      append(c);
      if (c == '\\') {
        escaped_ = true;
      } else if (c == '$') {
        dollar_ = true;
      } else if (c == '"') {
        pop();
      } else if (c == '`') {
        yieldUnknown();
        push(Kind::command, '`');
      } else {
        yield(c);
      }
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
      yieldUnknown();
      append(c);
      push(Kind::command, ')');
      justOpened_ = true;
      return true;
    case '{':
      yieldUnknown();
      append(c);
      push(Kind::parameter);
      top().insideDouble = inDouble;
      return true;
    case '[':
      yieldUnknown();
      append(c);
      push(Kind::arithmetic, ']');
      return true;
    case '\'':
      if (inDouble || kind == Kind::arithmetic) return false;
      yieldUnknown();
      append(c);
      push(Kind::ansi);
      return true;
    case '"':
      // $"…": a translated string in bash, "$" and a string elsewhere.
      if (kind == Kind::command) yieldUnknown();
      return false;
    default: return false;
  }
}

void ShellWriter::takeInCommand(char c, bool afterLess) {
  Frame& frame = top();
  if (c == '`' && frame.closer == '`') {
    endCommand(0);
    append(c);
    pop();
    return;
  }
  if (!endsWord(c)) {
    if (c == '#' && !frame.inWord) {
      append(c);
      push(Kind::comment);
      return;
    }
    if (!frame.inWord) beginWord();
  }
  switch (c) {
    case '\\':
      append(c);
      escaped_ = true;
      return;
    case '\'':
    case '"':
      frame.wordQuoted = true;
      append(c);
      push(c == '"' ? Kind::doubleQuoted : Kind::single);
      return;
    case '`':
      yieldUnknown();
      append(c);
      push(Kind::command, '`');
      return;
    case '$':
      append(c);
      dollar_ = true;
      return;
    case '[':
      if (frame.commandPosition && frame.current.known() && isName(frame.current.text)) {
        // NAME[…]= : bash reads the subscript as arithmetic.
        yield(c);
        append(c);
        push(Kind::arithmetic, ']');
        return;
      }
      [[fallthrough]];
    case '*':
    case '?':
      // A pattern this shell may replace with file names.
      if (frame.forwarding) yieldUnknown();
      else yield(c);
      append(c);
      return;
    case '~':
      if (frame.current.text.empty() && frame.current.known()) yieldUnknown();
      else yield(c);
      append(c);
      return;
    case '(': {
      endWord();
      const bool atCommand =
          frame.commandPosition ||
          (frame.words.size() == 1 && frame.words[0].known() && frame.words[0].text == "for");
      if (frame.closer == ')') ++frame.depth;
      endCommand('(');
      append(c);
      parenAtCommand_ = atCommand;
      return;
    }
    case ')':
      endCommand(')');
      append(c);
      if (frame.closer == ')' && frame.depth == 0) {
        pop();
        return;
      }
      if (frame.depth > 0) --frame.depth;
      return;
    case '<':
      endWord();
      append(c);
      if (afterLess) {
        // "<<": a here-document, whose word is no argument and no target.
        hereStage_ = 1;
        reading_ = HereDocument{};
        frame.redirect = frame.hereString = false;
      } else {
        lessBefore_ = true;
        frame.redirect = true;
        frame.hereString = true;
      }
      return;
    case '>':
      endWord();
      // A digit just before names the descriptor ("2>"): it was no word,
      // and the text another shell reads may have had it already.
      if (!frame.words.empty() && previous_ >= '0' && previous_ <= '9' && frame.words.back().known() &&
          std::all_of(frame.words.back().text.begin(), frame.words.back().text.end(),
                      [](char d) { return d >= '0' && d <= '9'; })) {
        frame.words.pop_back();
        if (frame.child) frame.child->poison();
      }
      append(c);
      frame.redirect = true;
      return;
    case '&':
    case '|':
      if (frame.redirect && (previous_ == '>' || previous_ == '<')) {
        append(c);  // ">&2", ">|": still the redirection
        return;
      }
      endCommand(c);
      append(c);
      return;
    case ';':
      endCommand(c);
      append(c);
      return;
    case '\n':
      endCommand(c);
      append(c);
      for (HereDocument& document : pending_) document.intoShell = document.intoShell || lineReadsInput_;
      lineReadsInput_ = false;
      nextHereDocument();
      return;
    default:
      if (isBlank(c)) {
        endWord();
        append(c);
        return;
      }
      yield(c);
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
  if (document.quoted && !nested_) out_.replace(lineAt_, std::string::npos, std::string(tabs, '\t') + document.written);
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
    // to stay exactly as written. Text another shell reads is its own.
    if (!nested_ && (c == '\\' || c == '$' || c == '`')) out_ += '\\';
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
      top().redirect = true;
      top().hereString = true;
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
  if (reading_.quoted && !nested_) {
    // A quoted delimiter keeps the body from every expansion, so no value
    // could be named in it: it is written unquoted and the body escaped.
    if (reading_.delimiter.empty() || !std::all_of(reading_.delimiter.begin(), reading_.delimiter.end(), isNameCharacter))
      reading_.written = "PICTROVE_END";
    out_.replace(wordAt_, std::string::npos, reading_.written);
  }
  pending_.push_back(std::move(reading_));
  reading_ = HereDocument{};
}

bool ShellWriter::inArithmetic() const {
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
    if (frame->kind == Kind::arithmetic || (frame->kind == Kind::parameter && frame->stage == 2)) return true;
    if (frame->kind == Kind::command || frame->kind == Kind::hereDocument) return false;
  }
  return false;
}

// Values

void ShellWriter::markValue(std::string_view variable) {
  lineHasValue_ = true;
  for (Frame& frame : frames_)
    if (frame.kind == Kind::command && frame.valueBefore.empty()) frame.valueBefore = std::string(variable);
  bool direct = false;
  if (Frame* base = wordBase(direct)) {
    if (base->current.known()) base->current.literal = base->current.text.size();
    if (!base->current.hasValue) base->current.variable = std::string(variable);
    base->current.hasValue = true;
  }
}

std::optional<ShellRefusal::Form> ShellWriter::forbidden(std::string& program) {
  using Form = ShellRefusal::Form;
  if (inArithmetic()) return Form::arithmetic;
  if (top().kind == Kind::hereDocument) {
    const HereDocument& document = top().document;
    if (document.intoShell) return Form::input;
    if (nested_ && (document.quoted || dollar_)) return Form::unclear;
  }
  // The word the value is part of, and what its command makes of it.
  bool direct = false;
  if (Frame* base = wordBase(direct); base != nullptr && !base->target) {
    if (base->forwarding) return Form::unclear;
    ShellArguments::Reading reading = ShellArguments::role(base->words, base->current, integers_);
    switch (reading.role) {
      case Role::data:
      case Role::script:
      case Role::source: break;
      case Role::program: return Form::program;
      case Role::file: return Form::file;
      case Role::name:
      case Role::arithmetic: return Form::arithmetic;
      case Role::unknownProgram: return Form::unknownProgram;
      case Role::shellText: program = reading.program; return Form::shellText;
    }
  }
  // What each command substitution around it prints is read by whatever
  // holds the substitution.
  for (std::size_t i = frames_.size(); i-- > 1;) {
    const Frame& frame = frames_[i];
    if (frame.kind != Kind::command || !isSubstitution(frame.closer)) continue;
    for (std::size_t j = i; j-- > 0;) {
      const Frame& holder = frames_[j];
      if (holder.kind == Kind::single || holder.kind == Kind::doubleQuoted ||
          (holder.kind == Kind::parameter && holder.stage != 2))
        continue;
      if (holder.kind == Kind::arithmetic || holder.kind == Kind::parameter) return Form::substitution;
      if (holder.kind == Kind::hereDocument && holder.document.intoShell) return Form::substitution;
      if (holder.kind == Kind::command && holder.inWord && !holder.target &&
          (holder.forwarding || ShellArguments::role(holder.words, holder.current, integers_).role != Role::data))
        return Form::substitution;
      break;
    }
  }
  return std::nullopt;
}

std::string ShellWriter::place(std::string_view variable) {
  const std::size_t before = out_.size();
  placeHere(variable);
  return out_.size() >= before ? out_.substr(before) : std::string();
}

void ShellWriter::placeHere(std::string_view variable) {
  justOpened_ = parenAtCommand_ = swallowParen_ = lessBefore_ = false;
  const Kind kind = top().kind;
  // ${x:{…}}: no -, =, ? or + after the colon, so an offset (arithmetic).
  if (kind == Kind::parameter && std::exchange(colon_, false)) top().stage = 2;
  if (kind == Kind::command && !top().inWord) beginWord();
  if (poisoned_) {
    refuse(ShellRefusal::Form::unclear, variable);
    out_ += "''";
    return;
  }
  bool direct = false;
  Frame* base = wordBase(direct);
  if (base != nullptr && base->forwarding && direct && !base->target) {
    // Text another shell reads: this shell hands it the reference.
    const bool dollar = std::exchange(dollar_, false);
    if (dollar) yield('$');
    const std::string inner = base->child->place(variable);
    std::string text = kind == Kind::single         ? inSingleQuotes(inner)
                       : kind == Kind::doubleQuoted ? escaped(inner, "\\$`\"")
                                                    : ShellQuote::quote(inner);
    if (dollar && kind == Kind::command) text = "\"\"" + text;
    suppress_ = true;
    for (char c : text) write(c);
    suppress_ = false;
    markValue(variable);
    return;
  }
  std::string program;
  if (auto form = forbidden(program)) {
    refuse(*form, variable, std::move(program));
    dollar_ = false;
    out_ += "''";
    markValue(variable);
    return;
  }
  const std::string reference = "\"${" + std::string(variable) + "}\"";
  std::string text;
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
  if (std::exchange(dollar_, false)) {
    // A bare $ just before: kept a plain $, never the start of $'…' or ${…}.
    if (kind == Kind::hereDocument) out_.insert(out_.size() - 1, "\\");
    else if (kind == Kind::command || kind == Kind::parameter) text = "\"\"" + text;
  }
  out_ += text;
  markValue(variable);
}

void ShellWriter::writeValue(std::string_view variable) {
  placeHere(variable);
  previous_ = 0;
}

std::string ShellWriter::finish() {
  if (hereStage_ == 3) endDelimiter();
  if (top().kind == Kind::hereDocument) atDelimiterLine();
  endNested();
  return out_;
}

}  // namespace pictrove
