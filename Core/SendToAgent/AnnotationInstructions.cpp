/*
 * Turns an annotated screenshot into instructions for an agent, as data, Markdown, a full prompt
 * or JSON. The work happens in from: one pass over the items collects counters, possible marks and
 * the count of redactions, then the counters become sorted steps, and last each mark is given to a
 * step or left loose. Steps must exist before marks are shared out, because marks are stored
 * inside them. Positions in the result are relative to the frame, while distances are measured in
 * document coordinates. The text writers read just the finished result, so they work equally on
 * one read back by fromJson.
 */
#include "Core/SendToAgent/AnnotationInstructions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include <nlohmann/json.hpp>

#include "Core/Annotation/AnnotationDocument.h"
#include "Core/Annotation/AnnotationGeometry.h"
#include "Core/Base/Overloaded.h"
#include "Core/Base/Rounding.h"
#include "Core/Base/StrictJson.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

namespace {

// Always three decimals, so 0.5 reads "0.500", in step with the thousandths that share rounds to.
std::string fraction(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", v);
  return buffer;
}

// Changes a lowercase ASCII first letter and leaves other text, empty text included, as it is.
std::string capitalized(std::string name) {
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// A line break inside a note would end its list item in the Markdown, so each becomes a space.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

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
      // Without both ends the direction is unknown, so the arrow is described by its area alone.
      if (m.from && m.to) return color + " arrow from " + describe(*m.from) + " pointing to " + describe(*m.to);
      return color + " arrow at " + describe(m.region);
    case InstructionMark::Kind::note:
      return "Note \"" + oneLine(m.text.value_or("")) + "\" at " + describe(m.region);
  }
  return {};
}

std::string scalarText(const nlohmann::json& v) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Whole numbers are written without a fraction, as integers are.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15) {
      char buffer[32];
      // Negative zero equals zero, so the test replaces it with 0.0; "%.0f" would otherwise print
      // it as "-0".
      std::snprintf(buffer, sizeof buffer, "%.0f", d == 0 ? 0.0 : d);
      return buffer;
    }
  }
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
  // throw.
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Appends the value to out, calling itself for nested values. The opening bracket goes where the
// text stands, after a key or an indent the caller wrote, so depth sets just the indentation of
// the children and of the closing bracket: at depth 1 these are four and two spaces.
void writePretty(const nlohmann::json& v, int depth, std::string& out) {
  const bool object = v.is_object();
  if (!object && !v.is_array()) {
    out += scalarText(v);
    return;
  }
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
      // Keys go through scalarText as JSON strings, which gives them their quotes and escapes.
      out += scalarText(nlohmann::json(it.key()));
      out += " : ";
    }
    writePretty(*it, depth + 1, out);
  }
  out += '\n';
  out += std::string(static_cast<std::size_t>(2 * depth), ' ');
  out += object ? '}' : ']';
}

// For example 0.12345 becomes 123.45, then 123, then 0.123.
double roundedToThousandths(double v) { return Rounding::rounded(v * 1000) / 1000; }

// A frame without width or height gives 0 instead of a division by zero.
double share(double v, double whole) { return whole > 0 ? roundedToThousandths(v / whole) : 0; }

// Positions measured inside the frame: the crop, or the whole image.
struct Frame {
  Rect rect;

  InstructionPoint point(Point p) const {
    // A point beyond the frame is pulled to its edge, as happens to an arrow that leaves the crop.
    // In a frame from x 100 to 300, a point at 350 is 250 in, is cut to 200 and has the share 1.
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const double x = std::clamp(p.x - rect.minX(), 0.0, std::max(rect.width(), 0.0));
    const double y = std::clamp(p.y - rect.minY(), 0.0, std::max(rect.height(), 0.0));
    return {Rounding::roundedInt(x), Rounding::roundedInt(y), share(x, rect.width()), share(y, rect.height())};
  }

  // The part of `r` inside the frame; a flat rectangle (a level arrow) that
  // meets the frame keeps its zero side, any other one must overlap it.
  std::optional<InstructionRegion> region(const Rect& drawn) const {
    // An arrow drawn to the left or upward comes in with a negative width or height, so the
    // corners are put in order before they are compared.
    const Rect r = drawn.standardized();
    const double x0 = std::max(r.minX(), rect.minX()), x1 = std::min(r.maxX(), rect.maxX());
    const double y0 = std::max(r.minY(), rect.minY()), y1 = std::min(r.maxY(), rect.maxY());
    if (x1 < x0 || y1 < y0) return std::nullopt;
    // A box from x 100 to 150 beside a frame that ends at 100 overlaps in a strip of zero width
    // and is dropped. A level arrow has no height of its own, so its zero side does not count
    // against it.
    if ((x1 == x0 || y1 == y0) && !r.isEmpty()) return std::nullopt;
    const double left = x0 - rect.minX(), top = y0 - rect.minY(), width = x1 - x0, height = y1 - y0;
    return InstructionRegion{Rounding::roundedInt(left),  Rounding::roundedInt(top),
                             Rounding::roundedInt(width), Rounding::roundedInt(height),
                             share(left, rect.width()),   share(top, rect.height()),
                             share(width, rect.width()),  share(height, rect.height())};
  }

  // Whether `r` meets the frame at all, edges included.
  bool meets(const Rect& drawn) const {
    const Rect r = drawn.standardized();
    return std::max(r.minX(), rect.minX()) <= std::min(r.maxX(), rect.maxX()) &&
           std::max(r.minY(), rect.minY()) <= std::min(r.maxY(), rect.maxY());
  }
};

// Zero inside the rectangle or on its edge, else the straight distance to the nearest edge or
// corner. For a square from 10 to 20 on both axes, the point (23, 24) gives dx 3, dy 4 and
// distance 5.
double distanceToRect(Point p, const Rect& drawn) {
  const Rect r = drawn.standardized();
  const double dx = p.x < r.minX() ? r.minX() - p.x : (p.x > r.maxX() ? p.x - r.maxX() : 0);
  const double dy = p.y < r.minY() ? r.minY() - p.y : (p.y > r.maxY() ? p.y - r.maxY() : 0);
  return std::hypot(dx, dy);
}

// The center stays in document coordinates, because it is compared with the items' own shapes;
// frame.point converts it when the step is made.
struct Counter {
  std::int64_t number;
  Point center;
  std::string color;
};

// Keeps a pointer to the document's item, since the mark holds a clipped region and the distance
// needs the whole shape. The pointer lasts as long as the document, which outlives this use inside
// from.
struct Candidate {
  InstructionMark mark;
  const AnnotationItem* item;
};

}  // namespace

AnnotationInstructions AnnotationInstructions::from(const AnnotationDocument& document, const TextMeasurer& measurer) {
  const Frame frame{document.crop ? *document.crop : Rect(0, 0, document.pixelSize.width, document.pixelSize.height)};
  AnnotationInstructions out;
  out.imageWidth = Rounding::roundedInt(frame.rect.width());
  out.imageHeight = Rounding::roundedInt(frame.rect.height());

  std::vector<Candidate> candidates;
  std::vector<Counter> counters;
  for (const AnnotationItem& item : document.items) {
    const std::string color(toString(item.style.color));
    // Returns false and adds nothing when the area lies outside the frame, so callers may fill in
    // candidates.back() only after a true result.
    auto candidate = [&](InstructionMark::Kind kind, const Rect& area) {
      auto region = frame.region(area);
      if (!region) return false;
      candidates.push_back({{kind, color, *region, std::nullopt, std::nullopt, std::nullopt}, &item});
      return true;
    };
    std::visit(Overloaded{
                   [&](const ArrowShape& a) {
                     // The box spans start to end and may have negative sides, which Frame::region
                     // puts in order; the ends themselves keep the arrow's direction.
                     if (candidate(InstructionMark::Kind::arrow,
                                   Rect(a.start.x, a.start.y, a.end.x - a.start.x, a.end.y - a.start.y))) {
                       candidates.back().mark.from = frame.point(a.start);
                       candidates.back().mark.to = frame.point(a.end);
                     }
                   },
                   [&](const RectangleShape& r) { candidate(InstructionMark::Kind::rectangle, r.rect); },
                   [&](const TextShape& t) {
                     // Text that is blank after trimming gives no note at all.
                     std::string text = Unicode::trimmed(t.string);
                     if (!text.empty() &&
                         candidate(InstructionMark::Kind::note, item.frame(document.scale, measurer)))
                       candidates.back().mark.text = std::move(text);
                   },
                   [&](const HighlightShape& h) { candidate(InstructionMark::Kind::highlight, h.rect); },
                   [&](const RedactionShape& r) {
                     // Uses meets rather than region, so a redaction that shares just an edge with
                     // the frame is still counted. It yields no mark, and its position is not
                     // reported.
                     if (frame.meets(r.rect)) ++out.hiddenAreas;
                   },
                   [&](const CounterShape& c) {
                     // A counter centered outside the frame makes no step and draws no marks to
                     // itself.
                     if (frame.rect.standardized().contains(c.center)) counters.push_back({c.number, c.center, color});
                   },
               },
               item.shape);
  }

  // Sorts a copy, so counters keeps document order for settling equal distances below. The stable
  // sort leaves counters with the same number in document order too.
  std::vector<Counter> byNumber = counters;
  std::stable_sort(byNumber.begin(), byNumber.end(),
                   [](const Counter& a, const Counter& b) { return a.number < b.number; });
  for (const Counter& c : byNumber) out.steps.push_back({c.number, frame.point(c.center), c.color, {}, {}});

  // An 800 by 600 frame has a diagonal of 1000, so marks up to 150 away can join a step.
  const double reach = stepReach * std::hypot(frame.rect.width(), frame.rect.height());
  for (Candidate& candidate : candidates) {
    const Counter* nearest = nullptr;
    double nearestDistance = 0;
    for (const Counter& counter : counters) {
      double d = 0;
      // Arrows are measured to their line, not their box: the box of a long diagonal arrow also
      // covers places far from the arrow itself.
      if (const auto* arrow = std::get_if<ArrowShape>(&candidate.item->shape))
        d = AnnotationGeometry::distance(counter.center, arrow->start, arrow->end);
      else
        d = distanceToRect(counter.center, candidate.item->frame(document.scale, measurer));
      // The strict comparison lets the earlier counter in the document win when two are equally
      // near.
      if (nearest == nullptr || d < nearestDistance) {
        nearest = &counter;
        nearestDistance = d;
      }
    }
    InstructionStep* step = nullptr;
    if (nearest != nullptr && nearestDistance <= reach) {
      for (InstructionStep& s : out.steps)
        if (s.number == nearest->number) {
          step = &s;
          break;
        }
    }
    // No step here means that there are no counters or that the nearest one is out of reach. Of a
    // note that does join, just the text is kept, since the step's own point tells where it
    // belongs.
    if (step == nullptr) out.marks.push_back(std::move(candidate.mark));
    else if (candidate.mark.kind == InstructionMark::Kind::note && candidate.mark.text)
      step->notes.push_back(*candidate.mark.text);
    else step->marks.push_back(std::move(candidate.mark));
  }
  return out;
}

std::string AnnotationInstructions::encode(const Json& value) {
  try {
    const nlohmann::json sorted = value;  // objects of this type keep their keys sorted
    std::string out;
    writePretty(sorted, 0, out);
    return out;
  } catch (const std::exception&) {
    // Still valid JSON, so callers that parse the result need no separate case for a failure.
    return "{}";
  }
}

std::string AnnotationInstructions::markdown(int level) const {
  // Levels below 2, zero and negative ones included, give a single "#", so the count never turns
  // negative in the cast.
  const std::string h(static_cast<std::size_t>(level < 2 ? 1 : level), '#');
  std::vector<std::string> lines;
  lines.push_back("The image is " + std::to_string(imageWidth) + " \u00D7 " + std::to_string(imageHeight) +
                  " px. Positions are pixels from the top left, with fractions of the width and height in brackets.");
  if (!steps.empty()) {
    lines.insert(lines.end(), {"", h + " Steps", ""});
    for (const InstructionStep& step : steps) {
      std::string what;
      for (const std::string& note : step.notes) {
        if (!what.empty()) what += ' ';
        what += "\"" + oneLine(note) + "\"";
      }
      // A step without notes still needs words after its number, so step 3 reads "3. Marker 3"
      // followed by its position.
      if (step.notes.empty()) what = "Marker " + std::to_string(step.number);
      lines.push_back(std::to_string(step.number) + ". " + what + " (marker at " + describe(step.point) + ")");
      for (const InstructionMark& mark : step.marks) lines.push_back("   - " + describe(mark));
    }
  }
  if (!marks.empty()) {
    // "Other" makes sense only after a list of steps, so marks on their own get the plain heading.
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
  // Lines are joined without a final line break; prompt adds its own.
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
  // Level 2 places the sections under the single "#" title written here.
  return std::string("# Instructions from an annotated screenshot\n\n") + lead + "\n\n" + markdown(2) + "\n";
}

std::string AnnotationInstructions::json() const { return encode(toJson()); }

// The order here does not reach the text from json(), because encode sorts the keys and so puts
// "hiddenAreas" first.
Json AnnotationInstructions::toJson() const {
  Json j = Json::object();
  json::put(j, "imageWidth", imageWidth);
  json::put(j, "imageHeight", imageHeight);
  json::put(j, "steps", steps);
  json::put(j, "marks", marks);
  json::put(j, "hiddenAreas", hiddenAreas);
  return j;
}

// One member that cannot be read fails the whole value, so no partly filled result gets out.
std::optional<AnnotationInstructions> AnnotationInstructions::fromJson(const Json& v) {
  AnnotationInstructions a;
  using strictJson::required;
  if (!required(v, "imageWidth", a.imageWidth) || !required(v, "imageHeight", a.imageHeight) ||
      !required(v, "steps", a.steps) || !required(v, "marks", a.marks) || !required(v, "hiddenAreas", a.hiddenAreas))
    return std::nullopt;
  return a;
}

}  // namespace pictrove
