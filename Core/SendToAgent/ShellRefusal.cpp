/*
 * Turns a refusal into the sentence a person reads. message() rebuilds the template's placeholder
 * from the shell variable, looks up a plain description for it, and lets the form choose the
 * wording. What program and detail hold depends on the form, so the code that fills them in and
 * the case that prints them must change together.
 */
#include "Core/SendToAgent/ShellRefusal.h"

#include <string_view>

namespace pictrove {

namespace {

// What the value is, as the person knows it.
std::string described(std::string_view placeholder) {
  struct Entry {
    std::string_view placeholder, words;
  };
  // The keys must be spelled exactly as placeholder() builds them, in lower case with braces.
  static constexpr Entry entries[] = {
      {"{image}", "the screenshot's path"},   {"{markdown}", "the Markdown file's path"},
      {"{json}", "the JSON file's path"},     {"{folder}", "the pack's folder"},
      {"{prompt}", "the prompt"},             {"{text}", "screen text"},
      {"{instructions}", "the annotation steps"}, {"{repo}", "the repository's folder"},
      {"{branch}", "the branch name"},        {"{url}", "the browser address"},
      {"{app}", "the app's name"},            {"{title}", "the window title"},
  };
  for (const Entry& entry : entries)
    if (entry.placeholder == placeholder) return std::string(entry.words);
  // A name without an entry still gets a usable phrase: {foo} becomes "the value {foo}".
  return "the value " + std::string(placeholder);
}

std::string code(std::string_view text) { return "`" + std::string(text) + "`"; }

}  // namespace

// Undoes ShellCommand::variable for lower-case names: PICTROVE_TITLE loses its nine-character
// prefix, TITLE becomes title, and the result is {title}. A variable without the prefix is lowered
// and braced whole.
std::string ShellRefusal::placeholder() const {
  std::string name = variable.starts_with("PICTROVE_") ? variable.substr(9) : variable;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return "{" + name + "}";
}

std::string ShellRefusal::message() const {
  const std::string value = placeholder();
  const std::string what = described(value);
  const std::string instead = "; put " + value + " where it is an argument, e.g. `claude {prompt}`.";
  switch (form) {
    case Form::program: return "Pictrove can't let " + what + " choose the program to run" + instead;
    case Form::code: return "Pictrove can't pass " + what + " safely to " + code(program) + instead;
    case Form::unknownProgram:
      return "Pictrove can't tell what " + code(program) + " does with " + what + " (" + value +
             "): in a command that carries a value it runs only programs known to keep their arguments as data, "
             "such as claude, codex, code and xdg-open.";
    case Form::construct:
      return "Pictrove can't follow " + what + " (" + value + ") through " + code(program) +
             "; write the command as plain commands, pipes and quotes, e.g. `claude {prompt}`.";
    case Form::assignment:
      return "Pictrove can't put " + what + " (" + value + ") into a variable" + instead;
    // Here program holds the word as the template wrote it, not a program's name.
    case Form::split:
      return "Pictrove can't pass " + what + " (" + value + ") through " + code(program) +
             " without double quotes, where the shell would split it into words; put it between double quotes.";
    // For a redirection, program is the operator, such as ">".
    case Form::path:
      return "Pictrove can't let " + what + " (" + value + ") name a file or folder for " + code(program) +
             "; only {image}, {markdown}, {json}, {folder} and {repo} can.";
    case Form::optionArgument:
      return "Pictrove can't tell whether " + code(detail) + " takes " + what + " (" + value +
             ") as its argument; put " + value + " after `--`, e.g. `" + program + " " + detail + " -- " + value +
             "`.";
    // For "gemini --prompt{text}" the detail is --prompt, and the advice reads `--prompt={text}`.
    case Form::gluedValue:
      return "Pictrove can't glue " + what + " (" + value + ") to " + code(detail) + ", where " + code(program) +
             " could read it as other options; write " + code(detail + "=" + value) + ".";
    case Form::droppedValue:
      return "Pictrove didn't run this: " + what + " (" + value + ") is \"--\" alone, which " + code(program) +
             " drops rather than take as the value of " + code(detail) + ".";
    // In this form detail is a marker, not an option: empty when the program reads "--" as the end
    // of its options, and any other text when it doesn't. ShellWriter passes "none" for xdg-open,
    // which selects the printf advice.
    case Form::option:
      return "Pictrove didn't run this: " + what + " (" + value + ") begins with \"-\", so " + code(program) +
             " would take it as an option; " +
             (detail.empty() ? "put " + value + " after `--`, as the last arguments."
                             : code(program) + " can't be told where its options end, so hand it to one that can, e.g. "
                                               "`printf '%s\\n' " + value + "`.");
  }
  // Reached only when form matches no case above. A form added without its own case would give an
  // empty message.
  return {};
}

}  // namespace pictrove
