// A custom command's template, as a person writes it (first line: a value
// for every placeholder).
#include <cstdlib>

#include "Core/SendToAgent/CommandTemplate.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pictrove;
  auto input = fuzz::text(data, size);
  auto end = input.find('\n');
  std::string value(input.substr(0, end));
  std::string_view commandTemplate = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  auto every = [](const std::string& v) {
    CommandValues values;
    for (const auto& [name, meaning] : CommandValues::placeholders) values.set(name, v);
    return values;
  };
  const ShellCommand plain = CommandTemplate::expand(commandTemplate, every("plain"));
  const ShellCommand given = CommandTemplate::expand(commandTemplate, every(value));
  // A value is never part of the line, and only where one begins with "-",
  // or is empty and leaves a word beginning with "-", may the line or the
  // verdict differ.
  if (!value.empty() && !value.starts_with('-') && (given.line != plain.line || given.refusal != plain.refusal))
    std::abort();
  // A refused command carries no value.
  for (const ShellCommand* command : {&plain, &given}) {
    if (!command->refusal) continue;
    if (command->refusal->message().empty()) std::abort();
    for (const auto& [variable, held] : command->values)
      if (!held.empty()) std::abort();
  }
  // What is refused whatever the values is refused when written, where a
  // word that empty values leave beginning with "-" may be refused sooner.
  const std::optional<ShellRefusal> checked = CommandTemplate::check(commandTemplate);
  if (plain.refusal && checked != plain.refusal && !(checked && checked->form == ShellRefusal::Form::option))
    std::abort();
  return 0;
}
