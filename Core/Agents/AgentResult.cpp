/*
 * Converts the answer of an agent command to JSON and back, and renders it as text lines or pretty
 * JSON. Reading is all or nothing: one malformed member rejects the whole record, and a bad search
 * match does so for the result that holds it. Optional members carry meaning by their absence, so
 * the text form prints a line only for what is set.
 */
#include "Core/Agents/AgentResult.h"

#include "Core/Agents/SortedJson.h"

namespace pictrove {

namespace {

// A member that is missing or null leaves `out` absent; one of another form
// makes the whole record unreadable.
template <class T>
bool readOptional(const Json& object, std::string_view key, std::optional<T>& out) {
  const Json* v = json::member(object, key);
  if (v == nullptr || v->is_null()) return true;
  T value{};
  // Reads into a local first, so a failed read leaves `out` as it was.
  if (!json::read(*v, value)) return false;
  out = std::move(value);
  return true;
}

bool readOptionalDate(const Json& object, std::string_view key, std::optional<Date>& out) {
  const Json* v = json::member(object, key);
  if (v == nullptr || v->is_null()) return true;
  // Dates go through Iso8601 rather than json::read. A value that doesn't parse leaves `out` empty
  // and returns false, which tells it apart from a missing date.
  out = Iso8601::fromJson(*v);
  return out.has_value();
}

// The count matters only when redacted is true. With true, a missing count gives "yes", 0 gives
// "yes, nothing sensitive found" and 3 gives "yes, 3 areas hidden".
std::string redactionText(bool redacted, std::optional<std::int64_t> hiddenAreas) {
  if (!redacted) return "no";
  if (!hiddenAreas) return "yes";
  if (*hiddenAreas == 0) return "yes, nothing sensitive found";
  if (*hiddenAreas == 1) return "yes, 1 area hidden";
  return "yes, " + std::to_string(*hiddenAreas) + " areas hidden";
}

}  // namespace

Json AgentSearchMatch::toJson() const {
  Json object = Json::object();
  json::put(object, "file", file);
  json::put(object, "name", name);
  json::put(object, "snippet", snippet);
  object["date"] = Iso8601::toJson(date);
  return object;
}

std::optional<AgentSearchMatch> AgentSearchMatch::fromJson(const Json& v) {
  AgentSearchMatch m;
  const Json* date = json::member(v, "date");
  // The null check on `date` must come before the dereference below.
  if (!json::field(v, "file", m.file) || date == nullptr) return std::nullopt;
  auto parsed = Iso8601::fromJson(*date);
  if (!parsed || !readOptional(v, "name", m.name) || !readOptional(v, "snippet", m.snippet)) return std::nullopt;
  m.date = *parsed;
  return m;
}

Json AgentResult::toJson() const {
  Json object = Json::object();
  json::put(object, "action", action);
  json::put(object, "file", file);
  json::put(object, "kind", kind);
  json::put(object, "width", width);
  json::put(object, "height", height);
  if (date) object["date"] = Iso8601::toJson(*date);
  json::put(object, "redacted", redacted);
  json::put(object, "hiddenAreas", hiddenAreas);
  json::put(object, "label", label);
  json::put(object, "text", text);
  json::put(object, "matches", matches);
  json::put(object, "note", note);
  json::put(object, "markdown", markdown);
  return object;
}

std::optional<AgentResult> AgentResult::fromJson(const Json& v) {
  AgentResult r;
  if (!json::field(v, "action", r.action)) return std::nullopt;
  // The chain stops at the first malformed member, leaving `r` partly filled; it is dropped, never
  // returned.
  bool ok = readOptional(v, "file", r.file) && readOptional(v, "kind", r.kind) &&
            readOptional(v, "width", r.width) && readOptional(v, "height", r.height) &&
            readOptionalDate(v, "date", r.date) && readOptional(v, "redacted", r.redacted) &&
            readOptional(v, "hiddenAreas", r.hiddenAreas) && readOptional(v, "label", r.label) &&
            readOptional(v, "text", r.text) && readOptional(v, "matches", r.matches) &&
            readOptional(v, "note", r.note) && readOptional(v, "markdown", r.markdown);
  if (!ok) return std::nullopt;
  return r;
}

std::string AgentResult::rendered(bool json) const {
  if (json) return SortedJson::pretty(nlohmann::json(toJson()));

  std::vector<std::string> lines;
  if (file) lines.push_back("file: " + *file);
  if (kind) lines.push_back("kind: " + std::string(toString(*kind)));
  // Needs both sides; a result with only a width prints no size line.
  if (width && height)
    lines.push_back("size: " + std::to_string(*width) + " \u00D7 " + std::to_string(*height) + " pixels");
  if (date) lines.push_back("date: " + Iso8601::format(*date));
  if (label) lines.push_back("label: " + std::string(toString(*label)));
  if (redacted) lines.push_back("redacted: " + redactionText(*redacted, hiddenAreas));
  if (note) lines.push_back("note: " + *note);
  if (markdown) lines.push_back("markdown:\n" + *markdown);
  // An empty list means a search that found nothing and says so; an absent list means no search
  // result and prints nothing.
  if (matches) {
    const auto count = matches->size();
    if (count == 0)
      lines.push_back("No captures match.");
    else
      lines.push_back(std::to_string(count) + (count == 1 ? " match:" : " matches:"));
    for (const auto& match : *matches) {
      lines.push_back(match.file);
      // The snippet is indented by two spaces to set it apart from the file line above it. A
      // match's name and date appear only in the JSON form.
      if (match.snippet && !match.snippet->empty()) lines.push_back("  " + *match.snippet);
    }
  }
  // Comes last, so everything after "text:" belongs to the text, even when it spans several lines.
  if (text) {
    lines.push_back("text:");
    lines.push_back(text->empty() ? "(no text found)" : *text);
  }

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Line feeds go between entries only, so the output has none at the end unless the last entry
    // brings its own.
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string AgentResult::jsonString(const nlohmann::json& object) { return SortedJson::compact(object); }

}  // namespace pictrove
