#include "Core/SendToAgent/ShellWriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "Core/SendToAgent/ShellPrograms.h"

namespace pictrove {

namespace {

using Form = ShellRefusal::Form;
using Unit = ShellWriter::Unit;

constexpr std::string_view prefix = "PICTROVE_";

// A unit and where it stands in the template, kept through the un-escaping
// of backquotes so that what is written lands on the template's own units.
struct Item {
  Unit unit;
  std::size_t at = 0;
};
using Stream = std::vector<Item>;

struct Refused {
  ShellRefusal refusal;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isNameStart(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameCharacter(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOperator(char c) { return c != 0 && std::strchr(";&|<>()", c) != nullptr; }
bool oneOf(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

bool isPathVariable(std::string_view variable) {
  for (std::string_view path : {"PICTROVE_IMAGE", "PICTROVE_MARKDOWN", "PICTROVE_JSON", "PICTROVE_FOLDER", "PICTROVE_REPO"})
    if (variable == path) return true;
  return false;
}

std::string placeholderOf(std::string_view variable) {
  ShellRefusal r;
  r.variable = std::string(variable);
  return r.placeholder();
}

// Where a value stands, which decides how its reference is written.
enum class Context { unquoted, single, doubleQuoted, hereDocument, wordUnquoted, wordDouble };

std::string reference(std::string_view variable, Context context) {
  const std::string braced = "${" + std::string(variable) + "}";
  switch (context) {
    case Context::unquoted:
    case Context::wordUnquoted: return "\"" + braced + "\"";
    // Closes the quote, the reference in double quotes, reopens it.
    case Context::single: return "'\"" + braced + "\"'";
    case Context::doubleQuoted: return "\"\"" + braced + "\"\"";
    case Context::hereDocument:
    case Context::wordDouble: return braced;
  }
  return braced;
}

// What the first thing in a word is, for telling whether it may begin with "-".
enum class Lead { none, literal, value, dynamicValue, dynamic };

struct Word {
  std::string text;     // with the quotes removed, when known
  std::string written;  // as the template has it, for refusals
  bool known = true;    // nothing in it is expanded
  bool present = false;
  bool quoted = false;
  bool onlyDigits = true;  // unquoted digits alone: a descriptor before < or >
  bool pattern = false;    // an unquoted * ? or [
  bool braces = false;     // an unquoted {
  bool listed = false;     // an unquoted , or ..: with a brace, bash's brace expansion
  bool unquotedValue = false;
  std::size_t literal = std::string::npos;  // where in `text` the first expansion stands
  std::size_t quotedAt = std::string::npos;  // where in `text` the first quoted character stands
  std::vector<std::string> variables;
  Lead lead = Lead::none;
  // How the word may begin: the values and expansions that stand before its
  // first character that is surely there (an empty name for an expansion
  // whose text isn't known), in order, and that character (0 when none is).
  std::vector<std::string> opening;
  bool begun = false;
  char first = 0;
  std::size_t values = 0;  // values read into it
  // zsh expands an unquoted "~" or "=" that begins a word once the
  // expansions before it are empty: where one stands, how many values were
  // read before it, and before the first unquoted "/" after it.
  struct Expanded {
    std::size_t at = 0;
    char c = 0;
    std::size_t values = 0;
    std::optional<std::size_t> valuesAtSlash;
  };
  std::optional<Expanded> expanded;
  std::size_t at = 0;       // the template unit it starts at
  std::size_t end = 0;      // the template unit after its last
  std::size_t from = 0;     // its stream position
  // The template unit of its first expansion, when that is a placeholder.
  std::optional<std::size_t> firstValueAt;
  bool hasValue() const { return !variables.empty(); }
  bool isOption() const {
    return known && text.size() > 1 && text[0] == '-';
  }
  // An option word with a value in it: the option's name, before "=" or
  // the value.
  std::string optionName() const {
    const std::size_t end = std::min(literal, text.find('='));
    if (text.starts_with("--")) return text.substr(0, end);
    return text.substr(0, std::min<std::size_t>(end, 2));
  }
};

// What every reader of one template shares.
struct Shared {
  const std::vector<std::string>& variables;
  const ShellWriter::ValueOf& valueOf;
  std::string firstValue;  // named in refusals that stand at no value
  std::map<std::size_t, std::string> replace;
  std::map<std::size_t, std::string> before;
};

class Reader {
 public:
  Reader(Shared& shared, const Stream& stream, int backquotes) : s_(stream), sh_(shared), backquotes_(backquotes) {}

  // Commands up to `closer` (consumed), or to the end when it is 0.
  void list(char closer);
  void hereDocumentBody();

 private:
  struct Pending {
    std::string delimiter;
    bool quoted = false;
    bool stripTabs = false;
    std::size_t from = 0, to = 0;  // the delimiter word's stream positions
  };

  const Item* item(std::size_t k = 0) const { return p_ + k < s_.size() ? &s_[p_ + k] : nullptr; }
  bool is(char c, std::size_t k = 0) const {
    const Item* i = item(k);
    return i != nullptr && i->unit.value < 0 && i->unit.c == c;
  }
  bool isValue(std::size_t k = 0) const {
    const Item* i = item(k);
    return i != nullptr && i->unit.value >= 0;
  }
  bool atEnd() const { return p_ >= s_.size(); }

  [[noreturn]] void refuse(Form form, std::string variable, std::string program = {}, std::string detail = {}) const {
    throw Refused{ShellRefusal{form, std::move(variable), std::move(program), std::move(detail)}};
  }
  [[noreturn]] void construct(std::string what) const { refuse(Form::construct, sh_.firstValue, std::move(what)); }
  [[noreturn]] void refuseAt(Form form, const Word& word, std::string program, std::string detail = {}) const {
    refuse(form, word.hasValue() ? word.variables.front() : sh_.firstValue, std::move(program), std::move(detail));
  }

  void skipBlanks();
  void comment();
  void pipeline();
  void command();
  void redirection();
  void hereDocumentOperator(bool stripTabs);
  void hereDocuments();
  Word word();

  void literal(Word& w, char c, bool quoted);
  // An expansion in the word; `carried` the values that stand inside it.
  void dynamic(Word& w, const std::vector<std::string>& carried, bool unquoted, std::string_view written);
  void addValue(Word& w, const Item& value, Context context, std::string before = {});
  void addReference(Word& w, const std::string& variable, Context context);
  void escapedPlaceholder(Word& w, const Item& value, bool keepBackslash);
  void single(Word& w, Context context, bool ansi = false);
  void doubleQuoted(Word& w);
  void dollar(Word& w, Context context);
  void parameter(Word& w, Context context);
  void ansi(Word& w);
  void arithmetic(Word& w);
  void substitution(Word& w, Context context);
  void backquote(Word& w, Context context);

  // What the simple command does with its words.
  void analyse(const std::vector<Word>& words);
  void program(const std::vector<Word>& words, std::size_t i);
  void arguments(const std::vector<Word>& words, std::size_t i, const ShellPrograms::Program& rules);
  std::size_t wrapped(const std::vector<Word>& words, std::size_t j, std::string_view flags, std::string_view taking,
                      std::initializer_list<std::string_view> longFlags,
                      std::initializer_list<std::string_view> longTaking);
  void own(const Word& w, std::string_view program) const;
  std::optional<std::string> dashFrom(const Word& w) const;
  void keepValue(const Word& w, const ShellPrograms::Program& rules, const std::string& option) const;
  void unquotedLiteral(Word& w, const Item& i);
  void keepFromZsh(const Word& w);

  const Stream& s_;
  Shared& sh_;
  int backquotes_ = 0;
  std::size_t p_ = 0;
  std::vector<std::string> seen_;  // every value read, in order
  std::vector<Pending> pending_;
};

// Reading

void Reader::skipBlanks() {
  while (!atEnd()) {
    if (is(' ') || is('\t')) {
      ++p_;
    } else if (is('\\') && is('\n', 1)) {
      p_ += 2;
    } else {
      return;
    }
  }
}

void Reader::comment() {
  while (!atEnd() && !is('\n')) {
    if (isValue()) sh_.replace[item()->at] = placeholderOf(sh_.variables[std::size_t(item()->unit.value)]);
    ++p_;
  }
}

void Reader::list(char closer) {
  while (true) {
    skipBlanks();
    if (atEnd()) {
      if (closer != 0) construct("$(");
      return;
    }
    if (is('\n')) {
      ++p_;
      hereDocuments();
      continue;
    }
    if (is('#')) {
      comment();
      continue;
    }
    if (closer != 0 && is(closer)) {
      if (!pending_.empty()) construct("<<");
      ++p_;
      return;
    }
    if (is(';') || is('&') || is('|') || is(')')) construct(std::string(1, item()->unit.c));
    const std::size_t start = p_;
    pipeline();
    if (p_ == start) construct(std::string(1, item()->unit.c));
    skipBlanks();
    if (is('&') && is('>', 1)) construct("&>");
    if ((is('&') && is('&', 1)) || (is('|') && is('|', 1))) {
      p_ += 2;
    } else if (is(';')) {
      if (is(';', 1) || is('&', 1)) construct(";;");
      ++p_;
    } else if (is('&')) {
      ++p_;
    }
  }
}

void Reader::pipeline() {
  command();
  while (true) {
    skipBlanks();
    if (!is('|') || is('|', 1)) return;
    if (is('&', 1)) construct("|&");
    ++p_;
    while (true) {
      skipBlanks();
      if (!is('\n')) break;
      ++p_;
      hereDocuments();
    }
    command();
  }
}

void Reader::command() {
  std::vector<Word> words;
  while (true) {
    skipBlanks();
    if (atEnd() || is('\n') || is(';') || is('&') || is('|') || is(')')) break;
    if (is('(')) construct("(");
    if (is('<') || is('>')) {
      redirection();
      continue;
    }
    if (is('#')) {
      comment();
      break;
    }
    Word w = word();
    if (p_ == w.from && !is('<') && !is('>')) construct(std::string(1, item()->unit.c));
    if (is('<') || is('>')) {
      // "2>": the digits name the descriptor; "{fd}>" would assign a variable.
      if (w.known && w.onlyDigits && !w.text.empty()) {
        redirection();
        continue;
      }
      if (w.known && w.text.starts_with('{') && w.text.ends_with('}')) construct(w.written + ">");
    }
    if (w.present) words.push_back(std::move(w));
  }
  if (!words.empty()) analyse(words);
}

void Reader::redirection() {
  std::string op;
  if (is('<')) {
    if (is('<', 1)) {
      if (is('<', 2)) construct("<<<");
      p_ += 2;
      const bool strip = is('-');
      if (strip) ++p_;
      hereDocumentOperator(strip);
      return;
    }
    if (is('(', 1)) construct("<(");
    op = is('&', 1) ? "<&" : is('>', 1) ? "<>" : "<";
  } else {
    if (is('(', 1)) construct(">(");
    op = is('&', 1) ? ">&" : is('>', 1) ? ">>" : is('|', 1) ? ">|" : ">";
  }
  p_ += op.size();
  skipBlanks();
  Word target = word();
  if (!target.present) construct(op);
  if (op == "<&" || op == ">&") {
    if (!target.known || !(target.text == "-" || std::all_of(target.text.begin(), target.text.end(), isDigit)))
      construct(op + target.written);
    return;
  }
  if (target.pattern || (target.braces && target.listed)) construct(op + " " + target.written);
  // zsh reads <1-9> as a pattern of numbers, not as two redirections.
  if (op == "<" && is('>') && target.known &&
      std::all_of(target.text.begin(), target.text.end(), [](char c) { return isDigit(c) || c == '-'; }))
    construct("<" + target.text + ">");
  if (!target.hasValue()) return;
  // A file named by a value: only a path of the pack or the repository,
  // at the start of the word.
  for (const std::string& variable : target.variables)
    if (!isPathVariable(variable) || target.lead != Lead::value || target.unquotedValue)
      refuse(Form::path, variable, op);
}

void Reader::hereDocumentOperator(bool stripTabs) {
  skipBlanks();
  const std::size_t from = p_;
  Word delimiter = word();
  if (!delimiter.present || !delimiter.known || delimiter.hasValue()) construct("<<" + delimiter.written);
  pending_.push_back(Pending{delimiter.text, delimiter.quoted, stripTabs, from, p_});
}

void Reader::hereDocuments() {
  std::vector<Pending> documents = std::exchange(pending_, {});
  for (const Pending& document : documents) {
    // The body ends at the first line that is the delimiter, as written:
    // a value is never a line of it.
    const std::size_t bodyFrom = p_;
    std::size_t bodyTo = s_.size();
    std::size_t lineFrom = s_.size();
    std::size_t lineTo = s_.size();
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    for (std::size_t start = p_; start < s_.size();) {
      std::size_t end = start;
      while (end < s_.size() && !(s_[end].unit.value < 0 && s_[end].unit.c == '\n')) ++end;
      std::size_t text = start;
      if (document.stripTabs)
        while (text < end && s_[text].unit.value < 0 && s_[text].unit.c == '\t') ++text;
      std::string line;
      bool plain = true;
      for (std::size_t k = text; k < end; ++k) {
        if (s_[k].unit.value >= 0) plain = false;
        line += s_[k].unit.c;
      }
      if (plain && line == document.delimiter) {
        bodyTo = start;
        lineFrom = text;
        lineTo = end;
        break;
      }
      lines.emplace_back(text, end);
      start = end + 1;
    }
    p_ = lineTo < s_.size() ? lineTo + 1 : s_.size();
    if (lineFrom == s_.size()) bodyTo = s_.size();
    const Stream body(s_.begin() + std::ptrdiff_t(bodyFrom), s_.begin() + std::ptrdiff_t(bodyTo));
    if (!document.quoted) {
      // Shells differ on whether a line ending in a backslash joins the
      // next before the delimiter is looked for.
      for (std::size_t k = 0; k < body.size(); ++k)
        if (body[k].unit.value < 0 && body[k].unit.c == '\\' && k + 1 < body.size() && body[k + 1].unit.value < 0 &&
            body[k + 1].unit.c == '\n')
          construct("<<" + document.delimiter);
      Reader reader(sh_, body, backquotes_);
      reader.hereDocumentBody();
      seen_.insert(seen_.end(), reader.seen_.begin(), reader.seen_.end());
      continue;
    }
    if (std::none_of(body.begin(), body.end(), [](const Item& i) { return i.unit.value >= 0; })) continue;
    // A quoted delimiter keeps the body from every expansion, so no value
    // could be named in it: the delimiter is written unquoted and the body
    // escaped to stay exactly as written.
    if (backquotes_ > 0) construct("<<'" + document.delimiter + "'");
    std::string name = document.delimiter;
    if (name.empty() || !std::all_of(name.begin(), name.end(), isNameCharacter)) name = "PICTROVE_END";
    auto clashes = [&](const std::string& candidate) {
      for (const auto& [from, to] : lines) {
        std::string line;
        for (std::size_t k = from; k < to; ++k) line += s_[k].unit.value < 0 ? s_[k].unit.c : '\x01';
        if (line == candidate) return true;
      }
      return false;
    };
    while (clashes(name)) name += "_";
    for (std::size_t k = document.from; k < document.to; ++k) sh_.replace[s_[k].at] = k == document.from ? name : "";
    if (lineFrom < lineTo) {
      for (std::size_t k = lineFrom; k < lineTo; ++k) sh_.replace[s_[k].at] = k == lineFrom ? name : "";
    } else if (lineTo < s_.size()) {
      sh_.before[s_[lineTo].at] += name;
    }
    for (const Item& i : body) {
      if (i.unit.value >= 0) {
        sh_.replace[i.at] = reference(sh_.variables[std::size_t(i.unit.value)], Context::hereDocument);
        seen_.push_back(sh_.variables[std::size_t(i.unit.value)]);
      } else if (i.unit.c == '\\' || i.unit.c == '$' || i.unit.c == '`') {
        sh_.before[i.at] += "\\";
      }
    }
  }
}

void Reader::hereDocumentBody() {
  Word w;
  while (!atEnd()) {
    const Item& i = *item();
    if (i.unit.value >= 0) {
      ++p_;
      addValue(w, i, Context::hereDocument);
      continue;
    }
    switch (i.unit.c) {
      case '\\':
        if (isValue(1)) {
          ++p_;
          escapedPlaceholder(w, *item(), true);
          ++p_;
        } else {
          p_ += item(1) ? 2 : 1;
        }
        break;
      case '$': dollar(w, Context::hereDocument); break;
      case '`': backquote(w, Context::hereDocument); break;
      default: ++p_; break;
    }
  }
}

// Words

void Reader::literal(Word& w, char c, bool quoted) {
  if (quoted && w.quotedAt == std::string::npos) w.quotedAt = w.text.size();
  w.text += c;
  w.written += c;
  w.present = true;
  if (w.lead == Lead::none) w.lead = Lead::literal;
  if (!w.begun) {
    w.begun = true;
    w.first = c;
  }
  if (quoted || !isDigit(c)) w.onlyDigits = false;
}

// Something the shell expands stands in the word from here on.
void expanding(Word& w) {
  if (w.known) w.literal = w.text.size();
  w.known = false;
  w.present = true;
  w.onlyDigits = false;
}

void Reader::dynamic(Word& w, const std::vector<std::string>& carried, bool unquoted, std::string_view written) {
  const bool carriesValue = !carried.empty();
  if (!w.begun) w.opening.emplace_back();
  if (carriesValue) ++w.values;
  for (const std::string& variable : carried)
    if (std::find(w.variables.begin(), w.variables.end(), variable) == w.variables.end()) w.variables.push_back(variable);
  expanding(w);
  w.written += written;
  if (w.lead == Lead::none || (w.lead == Lead::dynamic && carriesValue))
    w.lead = carriesValue ? Lead::dynamicValue : Lead::dynamic;
  if (carriesValue && unquoted) w.unquotedValue = true;
}

void Reader::addValue(Word& w, const Item& value, Context context, std::string before) {
  const std::string& variable = sh_.variables[std::size_t(value.unit.value)];
  if (w.known) w.firstValueAt = value.at;
  expanding(w);
  w.written += placeholderOf(variable);
  w.variables.push_back(variable);
  if (!w.begun) w.opening.push_back(variable);
  ++w.values;
  if (w.lead == Lead::none) {
    w.lead = Lead::value;
  } else if (w.lead == Lead::dynamic) {
    w.lead = Lead::dynamicValue;
  }
  seen_.push_back(variable);
  sh_.replace[value.at] = before + reference(variable, context);
}

void Reader::addReference(Word& w, const std::string& variable, Context context) {
  const bool unquoted = context == Context::unquoted || context == Context::wordUnquoted;
  expanding(w);
  w.written += "$" + variable;
  w.variables.push_back(variable);
  if (unquoted) w.unquotedValue = true;
  if (!w.begun) w.opening.push_back(variable);
  ++w.values;
  if (w.lead == Lead::none && sh_.valueOf(variable)) {
    w.lead = Lead::value;
  } else if (w.lead == Lead::none || w.lead == Lead::dynamic) {
    w.lead = Lead::dynamicValue;
  }
  seen_.push_back(variable);
}

// "\{title}": the placeholder stays as written, the backslash before it
// taken by the shell or kept, as it reads it there.
void Reader::escapedPlaceholder(Word& w, const Item& value, bool keepBackslash) {
  const std::string written = placeholderOf(sh_.variables[std::size_t(value.unit.value)]);
  sh_.replace[value.at] = written;
  if (keepBackslash) literal(w, '\\', true);
  for (char c : written) literal(w, c, true);
}

Word Reader::word() {
  Word w;
  w.at = atEnd() ? 0 : item()->at;
  w.from = p_;
  while (!atEnd()) {
    const Item& i = *item();
    if (i.unit.value >= 0) {
      ++p_;
      addValue(w, i, Context::unquoted);
      continue;
    }
    const char c = i.unit.c;
    if (isBlank(c) || c == '\n' || isOperator(c)) break;
    switch (c) {
      case '\\':
        if (!item(1)) {
          literal(w, '\\', false);
          ++p_;
        } else if (is('\n', 1)) {
          p_ += 2;
        } else if (isValue(1)) {
          w.quoted = true;
          escapedPlaceholder(w, *item(1), false);
          p_ += 2;
        } else {
          w.quoted = true;
          literal(w, item(1)->unit.c, true);
          p_ += 2;
        }
        break;
      case '\'':
        w.quoted = true;
        single(w, Context::single);
        break;
      case '"':
        w.quoted = true;
        doubleQuoted(w);
        break;
      case '`': backquote(w, Context::unquoted); break;
      case '$': dollar(w, Context::unquoted); break;
      default:
        if (c == '*' || c == '?' || c == '[') w.pattern = true;
        if (c == '{') w.braces = true;
        if (c == ',' || (c == '.' && is('.', 1))) w.listed = true;
        unquotedLiteral(w, i);
        literal(w, c, false);
        ++p_;
        break;
    }
  }
  keepFromZsh(w);
  w.end = p_ > w.from ? s_[p_ - 1].at + 1 : w.at;
  return w;
}

void Reader::unquotedLiteral(Word& w, const Item& i) {
  const char c = i.unit.c;
  if (!w.begun && (c == '~' || c == '=')) w.expanded = Word::Expanded{i.at, c, w.values, std::nullopt};
  if (c == '/' && w.expanded && !w.expanded->valuesAtSlash) w.expanded->valuesAtSlash = w.values;
}

// zsh would take a value after a word's "~" for a user whose home it gives,
// or after its "=" for a command whose path it gives; the other shells keep
// both as they are there, and so does a quoted one in zsh.
void Reader::keepFromZsh(const Word& w) {
  if (!w.expanded) return;
  const std::size_t upTo = w.expanded->c == '~' && w.expanded->valuesAtSlash ? *w.expanded->valuesAtSlash : w.values;
  if (upTo > w.expanded->values) sh_.replace[w.expanded->at] = std::string("\\") + w.expanded->c;
}

void Reader::single(Word& w, Context context, bool ansi) {
  ++p_;
  w.written += '\'';
  if (w.quotedAt == std::string::npos) w.quotedAt = w.text.size();
  w.present = true;
  w.onlyDigits = false;
  while (true) {
    if (atEnd()) construct("'");
    const Item& i = *item();
    ++p_;
    if (i.unit.value >= 0) {
      addValue(w, i, context);
      continue;
    }
    if (i.unit.c == '\'') break;
    if (ansi && i.unit.c == '\\') construct("$'…\\…'");
    literal(w, i.unit.c, true);
  }
  w.written += '\'';
}

void Reader::doubleQuoted(Word& w) {
  ++p_;
  w.written += '"';
  if (w.quotedAt == std::string::npos) w.quotedAt = w.text.size();
  w.present = true;
  w.onlyDigits = false;
  while (true) {
    if (atEnd()) construct("\"");
    const Item& i = *item();
    if (i.unit.value >= 0) {
      ++p_;
      addValue(w, i, Context::doubleQuoted);
      continue;
    }
    switch (i.unit.c) {
      case '"':
        ++p_;
        w.written += '"';
        return;
      case '\\':
        if (isValue(1)) {
          escapedPlaceholder(w, *item(1), true);
        } else if (is('\n', 1)) {
        } else if (item(1) && oneOf(item(1)->unit.c, "$`\"\\")) {
          literal(w, item(1)->unit.c, true);
        } else {
          literal(w, '\\', true);
          if (item(1)) literal(w, item(1)->unit.c, true);
        }
        p_ += item(1) ? 2 : 1;
        break;
      case '$': dollar(w, Context::doubleQuoted); break;
      case '`': backquote(w, Context::doubleQuoted); break;
      default:
        literal(w, i.unit.c, true);
        ++p_;
        break;
    }
  }
}

void Reader::dollar(Word& w, Context context) {
  const Item& sign = *item();
  const bool quoted = context != Context::unquoted && context != Context::wordUnquoted;
  if (isValue(1)) {
    // "${title}" as written in a template: a plain "$", then the value,
    // never the start of $'…' or ${…}.
    ++p_;
    // bash reads $"…" as a translated text: the word may begin with the value.
    const Lead lead = w.lead;
    const bool begun = w.begun;
    literal(w, '$', quoted);
    if (lead == Lead::none && !quoted) w.lead = Lead::none;
    if (!begun && !quoted) w.begun = false, w.first = 0;
    const Item& value = *item();
    ++p_;
    switch (context) {
      case Context::unquoted:
      case Context::wordUnquoted: addValue(w, value, context, "\"\""); return;
      case Context::doubleQuoted: addValue(w, value, context); return;
      case Context::hereDocument:
        if (backquotes_ > 0) construct("$" + placeholderOf(sh_.variables[std::size_t(value.unit.value)]));
        sh_.before[sign.at] += "\\";
        addValue(w, value, context);
        return;
      default: construct("$" + placeholderOf(sh_.variables[std::size_t(value.unit.value)]));
    }
  }
  if (is('(', 1)) {
    if (is('(', 2)) arithmetic(w);
    else substitution(w, context);
    return;
  }
  if (is('{', 1)) {
    parameter(w, context);
    return;
  }
  if (is('[', 1)) construct("$[");
  if (is('\'', 1) && context == Context::unquoted) {
    ansi(w);
    return;
  }
  if (is('"', 1) && context == Context::unquoted) construct("$\"…\"");
  const Item* next = item(1);
  if (next == nullptr || next->unit.value >= 0 ||
      !(isNameCharacter(next->unit.c) || oneOf(next->unit.c, "@*#?$!-"))) {
    literal(w, '$', quoted);
    ++p_;
    return;
  }
  ++p_;
  std::string name;
  if (isNameStart(item()->unit.c)) {
    while (!atEnd() && !isValue() && isNameCharacter(item()->unit.c)) name += item()->unit.c, ++p_;
  } else {
    name = std::string(1, item()->unit.c);
    ++p_;
  }
  // zsh reads $name[…] as a subscript, which it evaluates.
  if (is('[')) construct("$" + name + "[");
  if (name.starts_with(prefix)) {
    addReference(w, name, context);
    return;
  }
  dynamic(w, {}, !quoted, "$" + name);
}

void Reader::parameter(Word& w, Context context) {
  p_ += 2;
  std::string written = "${";
  const bool length = is('#') && item(1) && item(1)->unit.value < 0 && isNameStart(item(1)->unit.c);
  if (length) ++p_, written += '#';
  std::string name;
  if (!atEnd() && !isValue() && isNameStart(item()->unit.c)) {
    while (!atEnd() && !isValue() && isNameCharacter(item()->unit.c)) name += item()->unit.c, ++p_;
  } else if (!atEnd() && !isValue() && (isDigit(item()->unit.c) || oneOf(item()->unit.c, "@*#?$-"))) {
    name = std::string(1, item()->unit.c);
    ++p_;
  }
  written += name;
  if (name.empty()) construct(written + (atEnd() || isValue() ? "" : std::string(1, item()->unit.c)));
  const bool quoted = context != Context::unquoted && context != Context::wordUnquoted;
  if (is('}')) {
    ++p_;
    if (!length && name.starts_with(prefix)) addReference(w, name, context);
    else dynamic(w, {}, !quoted, written + "}");
    return;
  }
  if (length || name.starts_with(prefix)) construct(written);
  // ${x:-word} ${x-word} ${x:+word} ${x+word}: a word in place of the
  // variable; every other operator assigns, fails, cuts or evaluates.
  std::string op;
  if (is(':') && (is('-', 1) || is('+', 1))) op = is('-', 1) ? ":-" : ":+";
  else if (is('-') || is('+')) op = is('-') ? "-" : "+";
  else construct(written + (atEnd() || isValue() ? "" : std::string(1, item()->unit.c)));
  p_ += op.size();
  written += op;
  const std::size_t seenBefore = seen_.size();
  Word inner;
  const Context wordContext = quoted ? Context::wordDouble : Context::wordUnquoted;
  while (true) {
    if (atEnd()) construct(written);
    const Item& i = *item();
    if (i.unit.value >= 0) {
      ++p_;
      addValue(inner, i, wordContext);
      continue;
    }
    const char c = i.unit.c;
    if (c == '}') {
      ++p_;
      break;
    }
    if (c == '$' || c == '\\' || c == '`' || (quoted && (c == '\'' || c == '"'))) construct(written + c);
    if (c == '\'') {
      single(inner, Context::single);
      continue;
    }
    if (c == '"') {
      ++p_;
      while (true) {
        if (atEnd()) construct(written + '"');
        const Item& j = *item();
        ++p_;
        if (j.unit.value >= 0) {
          addValue(inner, j, Context::wordDouble);
          continue;
        }
        if (j.unit.c == '"') break;
        if (j.unit.c == '$' || j.unit.c == '\\' || j.unit.c == '`') construct(written + "\"" + j.unit.c);
        literal(inner, j.unit.c, true);
      }
      continue;
    }
    if (!quoted) unquotedLiteral(inner, i);
    literal(inner, c, true);
    ++p_;
  }
  if (!quoted) keepFromZsh(inner);
  const std::vector<std::string> carried(seen_.begin() + std::ptrdiff_t(seenBefore), seen_.end());
  dynamic(w, carried, false, written + inner.written + "}");
}

void Reader::ansi(Word& w) {
  ++p_;
  w.written += '$';
  // Without a backslash, $'…' ends at the next quote in every shell and
  // holds its text as written (dash keeps the "$").
  single(w, Context::single, true);
}

void Reader::arithmetic(Word& w) {
  p_ += 3;
  int depth = 0;
  std::string written = "$((";
  while (true) {
    if (atEnd() || isValue()) construct("$((");
    const char c = item()->unit.c;
    ++p_;
    written += c;
    if (c == ')') {
      if (depth == 0) {
        if (!is(')')) construct("$((");
        ++p_;
        break;
      }
      --depth;
      continue;
    }
    if (c == '(') ++depth;
    // Numbers and operators only: a name there is evaluated, with its value.
    else if (!isDigit(c) && !isBlank(c) && !oneOf(c, "+-*/%<>=!&|^~?:,")) construct("$((");
  }
  dynamic(w, {}, false, written + ")");
}

void Reader::substitution(Word& w, Context context) {
  p_ += 2;
  const std::size_t seenBefore = seen_.size();
  std::vector<Pending> outer = std::exchange(pending_, {});
  const std::size_t from = p_;
  list(')');
  // A here-document of the line outside, with a line break inside: where
  // its body starts is read differently by different shells.
  if (!outer.empty())
    for (std::size_t k = from; k < p_; ++k)
      if (s_[k].unit.value < 0 && s_[k].unit.c == '\n') construct("<<");
  pending_ = std::move(outer);
  if (context == Context::wordUnquoted || context == Context::wordDouble) construct("$(");
  const std::vector<std::string> carried(seen_.begin() + std::ptrdiff_t(seenBefore), seen_.end());
  dynamic(w, carried, context == Context::unquoted, "$(…)");
}

void Reader::backquote(Word& w, Context context) {
  ++p_;
  // The shell first takes \\, \` and \$ as single characters, then reads
  // the text again. Inside double quotes \" would be one too, in some
  // shells only.
  const bool inDouble = context != Context::unquoted;
  Stream inner;
  while (true) {
    if (atEnd()) construct("`");
    const Item& i = *item();
    if (i.unit.value >= 0) {
      inner.push_back(i);
      ++p_;
      continue;
    }
    if (i.unit.c == '`') {
      ++p_;
      break;
    }
    if (i.unit.c != '\\') {
      inner.push_back(i);
      ++p_;
      continue;
    }
    const Item* next = item(1);
    if (next == nullptr) construct("`");
    if (next->unit.value < 0 && next->unit.c == '\n') construct("`…\\");
    if (next->unit.value < 0 && next->unit.c == '"' && inDouble) construct("\\\"");
    if (next->unit.value < 0 && oneOf(next->unit.c, "\\`$")) {
      inner.push_back(*next);
    } else {
      inner.push_back(i);
      inner.push_back(*next);
    }
    p_ += 2;
  }
  if (context == Context::wordUnquoted || context == Context::wordDouble) construct("`");
  Reader reader(sh_, inner, backquotes_ + 1);
  reader.list(0);
  if (!reader.pending_.empty()) reader.hereDocuments();
  seen_.insert(seen_.end(), reader.seen_.begin(), reader.seen_.end());
  dynamic(w, reader.seen_, context == Context::unquoted, "`…`");
}

// Commands

// A printf format that prints its arguments as text only: %s, %b, %c and
// %%, with literal flags, width and precision.
bool textFormat(const Word& w) {
  if (!w.known) return false;
  const std::string& f = w.text;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    ++i;
    while (i < f.size() && (oneOf(f[i], "-+ #0.") || isDigit(f[i]))) ++i;
    if (i >= f.size() || !oneOf(f[i], "sbc%")) return false;
  }
  return true;
}

std::optional<std::string> assignedName(const Word& w) {
  const std::size_t equals = w.text.find('=');
  if (equals == std::string::npos || equals == 0 || equals > w.literal || equals > w.quotedAt) return std::nullopt;
  std::string name = w.text.substr(0, equals);
  if (name.ends_with('+')) name.pop_back();
  if (name.empty() || !isNameStart(name[0])) return std::nullopt;
  if (const std::size_t bracket = name.find('['); bracket != std::string::npos && bracket > 0) return name + "]";
  if (!std::all_of(name.begin(), name.end(), isNameCharacter)) return std::nullopt;
  return name;
}

void Reader::analyse(const std::vector<Word>& words) {
  std::size_t i = 0;
  while (i < words.size()) {
    const auto name = assignedName(words[i]);
    if (!name) break;
    if (name->ends_with(']')) construct(*name + "=");
    if (words[i].hasValue()) refuse(Form::assignment, words[i].variables.front());
    ++i;
  }
  if (i < words.size()) program(words, i);
}

// A wrapper's own words: literal, without a value.
void Reader::own(const Word& w, std::string_view program) const {
  if (w.hasValue()) refuseAt(assignedName(w) ? Form::assignment : Form::construct, w, std::string(program));
  if (!w.known) construct(std::string(program) + " " + w.written);
}

// Past a wrapper's options: the index of the command it runs. `flags` and
// `taking` are its short options without and with an argument.
std::size_t Reader::wrapped(const std::vector<Word>& words, std::size_t j, std::string_view flags,
                            std::string_view taking, std::initializer_list<std::string_view> longFlags,
                            std::initializer_list<std::string_view> longTaking) {
  const std::string program = words[j - 1].text;
  while (j < words.size()) {
    const Word& w = words[j];
    if (w.known && w.text == "--") return j + 1;
    if (w.lead != Lead::literal || w.text.size() < 2 || w.text[0] != '-') return j;
    own(w, program);
    if (w.text.starts_with("--")) {
      const std::string name = w.text.substr(0, w.text.find('='));
      if (std::find(longFlags.begin(), longFlags.end(), name) != longFlags.end()) {
        ++j;
      } else if (std::find(longTaking.begin(), longTaking.end(), name) != longTaking.end()) {
        j += w.text.find('=') == std::string::npos ? 2 : 1;
      } else {
        construct(program + " " + w.text);
      }
      continue;
    }
    std::size_t next = j + 1;
    for (std::size_t k = 1; k < w.text.size(); ++k) {
      const char c = w.text[k];
      if (taking.find(c) != std::string_view::npos) {
        if (k + 1 == w.text.size()) next = j + 2;
        break;
      }
      if (flags.find(c) == std::string_view::npos && !(isDigit(c) && flags.find('0') != std::string_view::npos))
        construct(program + " " + w.text);
    }
    for (std::size_t k = j + 1; k < next && k < words.size(); ++k) own(words[k], program);
    j = next;
  }
  return j;
}

void Reader::program(const std::vector<Word>& words, std::size_t i) {
  const Word& w = words[i];
  if (w.hasValue()) refuse(Form::program, w.variables.front());
  if (!w.known || w.pattern || (w.braces && w.listed)) construct(w.written);
  std::string name = w.text;
  if (name.find('/') != std::string::npos) {
    if (!name.starts_with('/')) refuse(Form::unknownProgram, sh_.firstValue, name);
    name = name.substr(name.rfind('/') + 1);
  }
  if (ShellPrograms::isReserved(name) && !w.quoted) construct(name);
  const std::size_t n = words.size();
  auto through = [&](std::size_t start) {
    if (start < n) program(words, start);
  };
  if (name == "env") {
    std::size_t j = wrapped(words, i + 1, "i0v", "uC", {"--ignore-environment", "--null", "--debug"},
                            {"--unset", "--chdir"});
    while (j < n && assignedName(words[j])) own(words[j++], name);
    return through(j);
  }
  if (name == "nohup" || name == "command" || name == "exec") return through(wrapped(words, i + 1, "", "", {}, {}));
  if (name == "setsid") return through(wrapped(words, i + 1, "cfw", "", {"--ctty", "--fork", "--wait"}, {}));
  if (name == "nice") return through(wrapped(words, i + 1, "0", "n", {}, {"--adjustment"}));
  if (name == "stdbuf") return through(wrapped(words, i + 1, "", "ioe", {}, {"--input", "--output", "--error"}));
  if (name == "timeout") {
    const std::size_t duration = wrapped(words, i + 1, "v", "sk", {"--preserve-status", "--foreground", "--verbose"},
                                         {"--signal", "--kill-after"});
    if (duration < n) own(words[duration], name);
    return through(duration + 1);
  }
  if (name == "gnome-terminal") {
    // What follows "--" is run as its words; -e and --command are shell text.
    for (std::size_t j = i + 1; j < n; ++j) {
      own(words[j], name);
      const std::string& t = words[j].text;
      if (t == "--") return through(j + 1);
      if (t == "-e" || t == "-x" || t.starts_with("--command") || t.starts_with("--execute"))
        refuseAt(Form::code, words[j], name + " " + t.substr(0, t.find('=')));
    }
    return;
  }
  if (name == "tmux") {
    std::size_t j = i + 1;
    while (j < n && words[j].known && words[j].text.size() > 1 && words[j].text[0] == '-') {
      own(words[j], name);
      if (words[j].text.find('c') != std::string::npos) refuseAt(Form::code, words[j], "tmux -c");
      const char last = words[j].text.back();
      j += (last == 'L' || last == 'S' || last == 'f' || last == 'T') ? 2 : 1;
    }
    if (j >= n) return;
    own(words[j], name);
    if (words[j].text != "new-window" && words[j].text != "neww") {
      for (std::size_t k = j; k < n; ++k)
        if (words[k].hasValue() || !words[k].known) refuseAt(Form::code, words[k], "tmux " + words[j].text);
      return;
    }
    const std::size_t start = wrapped(words, j + 1, "abdkPS", "cenFt", {}, {});
    // One word is run by tmux's shell as text; several are run as words.
    if (start + 1 == n) {
      const Word& only = words[start];
      if (only.hasValue() || !only.known || only.text.find(prefix) != std::string::npos)
        refuseAt(Form::code, only, "tmux new-window");
      return;
    }
    return through(start);
  }
  const ShellPrograms::Program* rules = ShellPrograms::find(name);
  if (rules == nullptr) {
    std::string shown = name;
    // The option that hands it code, as in "bash -c" or "python3 -c".
    for (std::size_t j = i + 1; j < n && ShellPrograms::readsCode(name); ++j) {
      const std::string& t = words[j].text;
      if (!words[j].known) continue;
      const bool cluster = t.size() >= 2 && t.size() <= 4 && t[0] == '-' && t[1] != '-' &&
                           t.find_first_of("ce") != std::string::npos;
      if (cluster || t == "--command" || t == "--eval" || t == "-exec" || t == "-execdir" || t == "-S") {
        shown += " " + t;
        break;
      }
    }
    std::string variable = sh_.firstValue;
    for (std::size_t j = i + 1; j < n; ++j)
      if (words[j].hasValue()) {
        variable = words[j].variables.front();
        break;
      }
    refuse(ShellPrograms::readsCode(name) ? Form::code : Form::unknownProgram, variable, shown);
  }
  arguments(words, i, *rules);
}

void Reader::arguments(const std::vector<Word>& words, std::size_t i, const ShellPrograms::Program& rules) {
  const std::string program(rules.name);
  const std::size_t n = words.size();
  bool ended = false;       // after "--"
  // "--" written before a value's word. What follows is read as before, so
  // what is refused doesn't hang on whether a value began with "-".
  bool dashWritten = false;
  bool operandSeen = false;
  auto contains = [](const std::vector<std::string_view>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
  };
  for (std::size_t j = i + 1; j < n; ++j) {
    const Word& w = words[j];
    const bool optionsHere = !ended && (rules.optionsAnywhere || !operandSeen);
    if (w.pattern || (w.braces && w.listed)) construct(w.written);
    if (optionsHere && w.known && w.text == "--" && rules.takesDoubleDash) {
      ended = true;
      continue;
    }
    if (optionsHere && w.isOption()) {
      if (rules.noOptions) construct(program + " " + w.text);
      continue;
    }
    if (optionsHere && w.lead == Lead::literal && w.hasValue() && w.text.starts_with('-')) {
      // --title={title}, -i{image}: the value is the option's argument.
      const std::string name = w.optionName();
      if (rules.noOptions || !contains(rules.valueOptions, name)) refuseAt(Form::optionArgument, w, program, name);
      // Only "=" ends a long option's name: glued on, the value would
      // lengthen it into another option.
      const bool separated = w.text.size() > name.size() && w.text[name.size()] == '=';
      if (name.starts_with("--") && !separated) refuseAt(Form::gluedValue, w, program, name);
      if (rules.valueStyle != ShellPrograms::ValueStyle::nextWord && !separated) {
        // -p{text}: yargs would read the value's letters as flags.
        if (w.literal != name.size() || !w.firstValueAt) refuseAt(Form::gluedValue, w, program, name);
        sh_.before[*w.firstValueAt] += "=";
      }
      keepValue(w, rules, name);
      continue;
    }
    if (rules.format && !operandSeen && !textFormat(w)) construct(program + " " + w.written);
    if (!w.hasValue()) {
      operandSeen = true;
      continue;
    }
    if (w.unquotedValue) refuseAt(Form::split, w, w.written);
    if (rules.pathsOnly)
      for (const std::string& variable : w.variables)
        if (!isPathVariable(variable)) refuse(Form::path, variable, program);
    if (optionsHere && j > i + 1 && words[j - 1].isOption() && words[j - 1].text.find('=') == std::string::npos) {
      const std::string& option = words[j - 1].text;
      if (contains(rules.valueOptions, option)) {
        // A parser that takes a next word beginning with "-" for an option
        // gets the value attached, "-p=…", whatever it begins with.
        if (rules.valueStyle != ShellPrograms::ValueStyle::nextWord && (w.lead != Lead::literal || w.first == '-')) {
          for (std::size_t k = words[j - 1].end; k < w.at; ++k) sh_.replace[k] = "";
          sh_.before[w.at] += "=";
        }
        keepValue(w, rules, option);
        continue;
      }
      if (!contains(rules.flags, option)) refuseAt(Form::optionArgument, w, program, option);
    }
    if (optionsHere && !dashWritten) {
      if (const std::optional<std::string> dashed = dashFrom(w)) {
        bool laterOption = false;
        for (std::size_t k = j + 1; k < n && rules.optionsAnywhere; ++k)
          laterOption = laterOption || (words[k].lead == Lead::literal && words[k].text.size() > 1 &&
                                        words[k].text[0] == '-');
        if (!rules.takesDoubleDash || laterOption)
          refuse(Form::option, *dashed, program, rules.takesDoubleDash ? "" : "none");
        sh_.before[w.at] += "-- ";
        dashWritten = true;
      }
    }
    operandSeen = true;
  }
}

// A value an option's parser would drop is refused: argparse drops "--"
// given as an option's value, however it is written.
void Reader::keepValue(const Word& w, const ShellPrograms::Program& rules, const std::string& option) const {
  if (rules.valueStyle != ShellPrograms::ValueStyle::argparse) return;
  for (const std::string& variable : w.variables)
    if (sh_.valueOf(variable) == std::optional<std::string>("--"))
      refuse(Form::droppedValue, variable, std::string(rules.name), option);
}

// The value that may put "-" first in a word that holds one: the values
// before its first sure character may all be empty, whichever is first, and
// an expansion there may hold anything.
std::optional<std::string> Reader::dashFrom(const Word& w) const {
  if (!w.hasValue()) return std::nullopt;
  for (const std::string& variable : w.opening) {
    const std::optional<std::string> held = variable.empty() ? std::nullopt : sh_.valueOf(variable);
    if (!held) return variable.empty() ? w.variables.front() : variable;
    if (!held->empty()) {
      if (held->starts_with('-')) return variable;
      return std::nullopt;
    }
  }
  if (w.first != '-') return std::nullopt;
  // Named: the value the "-" stands before.
  for (const std::string& variable : w.variables)
    if (std::find(w.opening.begin(), w.opening.end(), variable) == w.opening.end()) return variable;
  return w.variables.front();
}

// The template's first value, named in refusals that stand at none.
std::string firstValue(const std::vector<Unit>& units, const std::vector<std::string>& variables) {
  std::string bytes;
  for (const Unit& unit : units) {
    if (unit.value >= 0) return variables[std::size_t(unit.value)];
    bytes += unit.c;
  }
  const std::size_t at = bytes.find(prefix);
  if (at == std::string::npos) return {};
  std::size_t end = at + prefix.size();
  while (end < bytes.size() && isNameCharacter(bytes[end])) ++end;
  return bytes.substr(at, end - at);
}

}  // namespace

ShellWriter::Result ShellWriter::write(const std::vector<Unit>& units, const std::vector<std::string>& variables,
                                       const ValueOf& valueOf) {
  Result result;
  std::string plain;
  for (const Unit& unit : units) plain += unit.value >= 0 ? std::string("''") : std::string(1, unit.c);
  Shared shared{variables, valueOf, firstValue(units, variables), {}, {}};
  if (shared.firstValue.empty()) {
    result.line = std::move(plain);
    return result;
  }
  result.namesValues = true;
  Stream stream;
  for (std::size_t k = 0; k < units.size(); ++k) stream.push_back(Item{units[k], k});
  try {
    // No argument holds a NUL: the line would be cut there.
    Reader reader(shared, stream, 0);
    if (std::any_of(units.begin(), units.end(), [](const Unit& u) { return u.value < 0 && u.c == 0; }))
      throw Refused{ShellRefusal{Form::construct, shared.firstValue, "\\0", {}}};
    reader.list(0);
  } catch (const Refused& refused) {
    result.refusal = refused.refusal;
    result.line = std::move(plain);
    return result;
  }
  for (std::size_t k = 0; k < units.size(); ++k) {
    if (auto b = shared.before.find(k); b != shared.before.end()) result.line += b->second;
    if (auto r = shared.replace.find(k); r != shared.replace.end()) result.line += r->second;
    else result.line += units[k].value >= 0 ? std::string("''") : std::string(1, units[k].c);
  }
  return result;
}

}  // namespace pictrove
