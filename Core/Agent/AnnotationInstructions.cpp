/*
 * Turns an annotated image's steps and marks into text, as Markdown or as JSON, and reads the JSON
 * form back. markdown gathers lines and joins them at the end, and prompt sets a heading and a
 * lead sentence above its result. json passes the object from toJson to encode, whose recursive
 * writer fixes the layout and the form of numbers. toJson and fromJson share the same five keys,
 * so a key changed in one has to change in the other.
 */
#include "Core/Agent/AnnotationInstructions.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "Core/StrictJson.h"

namespace pictrove {

namespace {

// Three decimals, trailing zeros kept: 0.25 becomes "0.250".
std::string fraction(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", v);
  return buffer;
}

// Changes just a first letter from a to z, so "red" becomes "Red"; an empty name, or one starting
// with another byte, comes back as it is.
std::string capitalized(std::string name) {
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// A line feed inside a note would end its list item in the Markdown, so each becomes a space.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// Pixels first, then the stored fractions, which are not worked out from the pixels here: "(120,
// 40) [0.250, 0.100]".
std::string describe(const InstructionPoint& p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") [" + fraction(p.fractionX) + ", " +
         fraction(p.fractionY) + "]";
}

std::string describe(const InstructionRegion& r) {
  return "x " + std::to_string(r.x) + ", y " + std::to_string(r.y) + ", " + std::to_string(r.width) + " \u00D7 " +
         std::to_string(r.height) + " px [" + fraction(r.fractionX) + ", " + fraction(r.fractionY) + ", " +
         fraction(r.fractionWidth) + ", " + fraction(r.fractionHeight) + "]";
}

std::string describe(const InstructionMark& m) {
  const std::string color = capitalized(m.color);
  switch (m.kind) {
    case InstructionMark::Kind::rectangle: return color + " rectangle at " + describe(m.region);
    case InstructionMark::Kind::highlight: return color + " highlight at " + describe(m.region);
    case InstructionMark::Kind::arrow:
      // The direction needs both ends; when either is absent the arrow is described by its region
      // instead.
      if (m.from && m.to) return color + " arrow from " + describe(*m.from) + " pointing to " + describe(*m.to);
      return color + " arrow at " + describe(m.region);
    case InstructionMark::Kind::note:
      return "Note \"" + oneLine(m.text.value_or("")) + "\" at " + describe(m.region);
  }
  // Reached when the kind matches none of the cases above, since each of them returns.
  return {};
}

std::string scalarText(const nlohmann::json& v) {
  if (v.is_number_float()) {
    // Below 1e15 a double holds whole numbers exactly, so "%.0f" prints the true digits: 3.0
    // becomes "3". Larger, fractional and non-finite values go on to dump below.
    const double d = v.get<double>();
    // Whole numbers are written without a fraction, as integers are.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15) {
      char buffer[32];
      // Negative zero equals 0 but would print as "-0", so it is replaced by plain zero.
      std::snprintf(buffer, sizeof buffer, "%.0f", d == 0 ? 0.0 : d);
      return buffer;
    }
  }
  // With the replace handler, invalid UTF-8 in a string becomes the replacement character; the
  // default handler would throw.
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// depth is the nesting level of v itself: its children are indented by 2 * (depth + 1) spaces and
// its closing bracket by 2 * depth. The opening bracket gets no indent because it follows a key or
// an indent already written. At depth 0 a member "a" holding 1 is written as two spaces and then
// "a" : 1.
void writePretty(const nlohmann::json& v, int depth, std::string& out) {
  const bool object = v.is_object();
  if (!object && !v.is_array()) {
    out += scalarText(v);
    return;
  }
  // Closed on the same line; the general path below would leave an empty line between the
  // brackets.
  if (v.empty()) {
    out += object ? "{}" : "[]";
    return;
  }
  out += object ? "{\n" : "[\n";
  const std::string indent(static_cast<std::size_t>(2 * (depth + 1)), ' ');
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += indent;
    if (object) {
      // Wrapping the key in a JSON value gives it the same quoting and escaping as string values.
      out += scalarText(nlohmann::json(it.key()));
      out += " : ";
    }
    writePretty(*it, depth + 1, out);
  }
  out += '\n';
  out += std::string(static_cast<std::size_t>(2 * depth), ' ');
  out += object ? '}' : ']';
}

}  // namespace

// A standard exception thrown while copying or writing ends in "{}", so the result is still a JSON
// object; the partly written text is dropped.
std::string AnnotationInstructions::encode(const Json& value) {
  try {
    const nlohmann::json sorted = value;  // objects of this type keep their keys sorted
    std::string out;
    writePretty(sorted, 0, out);
    return out;
  } catch (const std::exception&) {
    return "{}";
  }
}

std::string AnnotationInstructions::markdown(int level) const {
  // Levels below 2 give a single "#". The test comes before the cast, as a negative level would
  // turn into a huge length.
  const std::string h(static_cast<std::size_t>(level < 2 ? 1 : level), '#');
  std::vector<std::string> lines;
  lines.push_back("The image is " + std::to_string(imageWidth) + " \u00D7 " + std::to_string(imageHeight) +
                  " px. Positions are pixels from the top left, with fractions of the width and height in brackets.");
  if (!steps.empty()) {
    // The empty strings become blank lines around the heading once the lines are joined.
    lines.insert(lines.end(), {"", h + " Steps", ""});
    for (const InstructionStep& step : steps) {
      std::string what;
      for (const std::string& note : step.notes) {
        if (!what.empty()) what += ' ';
        what += "\"" + oneLine(note) + "\"";
      }
      // A step without notes still needs words: step 3 reads "3. Marker 3 (marker at ...)".
      if (step.notes.empty()) what = "Marker " + std::to_string(step.number);
      lines.push_back(std::to_string(step.number) + ". " + what + " (marker at " + describe(step.point) + ")");
      // Three spaces match the width of "1. ", which nests the mark under its step.
      for (const InstructionMark& mark : step.marks) lines.push_back("   - " + describe(mark));
    }
  }
  if (!marks.empty()) {
    // "Other" makes sense just after a list of steps, so without steps the heading is plain
    // "Marks".
    lines.insert(lines.end(), {"", h + (steps.empty() ? " Marks" : " Other marks"), ""});
    for (const InstructionMark& mark : marks) lines.push_back("- " + describe(mark));
  }
  if (hiddenAreas > 0) {
    const bool one = hiddenAreas == 1;
    lines.push_back("");
    lines.push_back(std::to_string(hiddenAreas) + (one ? " area is" : " areas are") + " blurred on purpose; ignore " +
                    (one ? "it" : "them") + ".");
  }
  std::string out;
  // Line feeds go between lines, not after the last one; prompt adds its own at the end.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string AnnotationInstructions::prompt() const {
  const char* lead = steps.empty() ? "The attached screenshot is annotated. The marks below show what to look at."
                                   : "The attached screenshot is annotated with numbered markers. Work through the "
                                     "steps in order; each step's notes say what to do at that marker.";
  // Level 2 places the sections below the single "#" heading written here.
  return std::string("# Instructions from an annotated screenshot\n\n") + lead + "\n\n" + markdown(2) + "\n";
}

std::string AnnotationInstructions::json() const { return encode(toJson()); }

Json AnnotationInstructions::toJson() const {
  Json j = Json::object();
  json::put(j, "imageWidth", imageWidth);
  json::put(j, "imageHeight", imageHeight);
  json::put(j, "steps", steps);
  json::put(j, "marks", marks);
  json::put(j, "hiddenAreas", hiddenAreas);
  return j;
}

// The first missing or unreadable field stops the chain and gives nothing, so a half-filled value
// never reaches the caller.
std::optional<AnnotationInstructions> AnnotationInstructions::fromJson(const Json& v) {
  AnnotationInstructions a;
  using strictJson::required;
  if (!required(v, "imageWidth", a.imageWidth) || !required(v, "imageHeight", a.imageHeight) ||
      !required(v, "steps", a.steps) || !required(v, "marks", a.marks) || !required(v, "hiddenAreas", a.hiddenAreas))
    return std::nullopt;
  return a;
}

}  // namespace pictrove
