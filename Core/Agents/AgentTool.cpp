/*
 * Describes a tool's arguments as a JSON Schema and turns a call into request words. Arguments are
 * checked against the same descriptions the schema is made from, and only then does the tool's own
 * builder run. The options shared by the tools, --out, --no-redact and --json, are added here, so
 * builders leave them out. A bad call throws AgentUsageError with a sentence that names the
 * argument.
 */
#include "Core/Agents/AgentTool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Core/Agents/AgentNumberText.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

// Refusing additional properties here matches commandLine, which fails on an argument the tool
// doesn't list.
AgentJSON AgentTool::inputSchema() const {
  AgentJSON properties = AgentJSON::object();
  AgentJSON required = AgentJSON::array();
  for (const auto& argument : arguments) {
    properties[argument.name] = argument.schema();
    if (argument.required) required.push_back(argument.name);
  }
  return {{"type", "object"}, {"properties", properties}, {"required", required}, {"additionalProperties", false}};
}

namespace {

[[noreturn]] void fail(std::string message) { throw AgentUsageError(std::move(message)); }

std::string boundText(double v) { return AgentNumberText::written(v); }

// "seconds is out of range: from 1 to 60.", so the agent can ask again within it.
std::string outOfRange(const AgentToolArgument& argument) {
  std::string text = argument.name + " is out of range";
  if (argument.minimum && argument.maximum)
    text += ": from " + boundText(*argument.minimum) + " to " + boundText(*argument.maximum);
  else if (argument.minimum) text += ": at least " + boundText(*argument.minimum);
  else if (argument.maximum) text += ": at most " + boundText(*argument.maximum);
  return text + ".";
}

void check(const AgentToolArgument& argument, const AgentToolValue& value) {
  const std::string& name = argument.name;
  const std::string kind(toString(argument.kind));
  const std::string wrongKind = name + (argument.kind == AgentToolArgument::Kind::array ? " must be an array."
                                                                                         : " must be a " + kind + ".");
  switch (argument.kind) {
    case AgentToolArgument::Kind::string: {
      const std::string* text = value.string();
      if (!text) fail(wrongKind);
      // Counted in graphemes, not bytes, so an accented letter or an emoji uses up one. Without a
      // maxLength the limit is 1024.
      const auto limit = static_cast<std::size_t>(argument.maxLength.value_or(1024));
      const bool chosen = argument.choices.empty() ||
                          std::find(argument.choices.begin(), argument.choices.end(), *text) != argument.choices.end();
      if (text->find('\0') != std::string::npos || Unicode::graphemeCount(*text) > limit || !chosen)
        fail(name + " isn't a valid value.");
      return;
    }
    case AgentToolArgument::Kind::number: {
      const double* number = value.number();
      if (!number) fail(wrongKind);
      const double low = argument.minimum.value_or(std::numeric_limits<double>::lowest());
      const double high = argument.maximum.value_or(std::numeric_limits<double>::max());
      // The finite test is needed because NaN is neither below low nor above high. Both bounds are
      // allowed values.
      if (!std::isfinite(*number) || *number < low || *number > high) fail(outOfRange(argument));
      return;
    }
    case AgentToolArgument::Kind::boolean:
      if (!value.boolean()) fail(wrongKind);
      return;
    // Only the number of items is checked, at most 100 unless the argument says otherwise. What
    // each item holds is left to the tool's builder.
    case AgentToolArgument::Kind::array: {
      const auto* array = value.array();
      if (!array) fail(wrongKind);
      if (static_cast<std::int64_t>(array->size()) > argument.maxItems.value_or(100))
        fail(name + " has too many items.");
      return;
    }
  }
}

}  // namespace

std::vector<std::string> AgentTool::commandLine(const AgentToolValue::Object& call) const {
  // std::map keeps the keys sorted, so the first unknown one is reported.
  for (const auto& entry : call) {
    bool known = std::any_of(arguments.begin(), arguments.end(), [&](const auto& a) { return a.name == entry.first; });
    if (!known) fail(name + " has no argument " + entry.first + ".");
  }
  // Goes through the declared arguments, not the call's, so that a missing required one is found.
  // Each given argument is checked here before the builder may rely on it.
  for (const auto& argument : arguments) {
    auto it = call.find(argument.name);
    if (it == call.end()) {
      if (argument.required) fail(name + " needs " + argument.name + ".");
      continue;
    }
    check(argument, it->second);
  }

  std::vector<std::string> options;
  if (auto it = call.find("out"); it != call.end() && it->second.string()) {
    options.push_back("--out");
    options.push_back(*it->second.string());
  }
  // Only an explicit false adds the option; leaving redact out, or passing true, adds nothing and
  // keeps the default.
  if (auto it = call.find("redact"); it != call.end() && it->second.boolean() && !*it->second.boolean())
    options.push_back("--no-redact");
  // Agents read the answer as JSON, so every call asks for it.
  options.push_back("--json");

  // Words after "--" are plain text, so options must go in front of it: "history search -- cat"
  // becomes "history search --json -- cat". Without a "--", find gives the end and the options are
  // appended.
  std::vector<std::string> words = command(call);
  auto at = std::find(words.begin(), words.end(), "--");
  words.insert(at, options.begin(), options.end());
  return words;
}

}  // namespace pictrove
