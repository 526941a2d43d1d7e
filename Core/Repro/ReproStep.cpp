/*
 * Turns a logged event into a step, words that step as a sentence, and compares steps so that
 * repeats can be folded. The constructor cleans the title once, and both the wording and the
 * comparison then use the cleaned form. The two comparisons are what the step builder relies on to
 * decide whether a new event extends the previous step.
 */
#include "Core/Repro/ReproStep.h"

#include <cmath>

#include "Core/Repro/ReproStepBuilder.h"
#include "Core/Repro/ReproText.h"
#include "Core/Repro/ReproTime.h"
#include "Core/Base/Rounding.h"

namespace pictrove {

namespace {

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

std::string_view verb(ReproStep::Action action) {
  switch (action) {
    case ReproStep::Action::doubleClick: return "Double-click";
    case ReproStep::Action::rightClick: return "Right-click";
    default: return "Click";
  }
}

// The subrole is checked first, so a tab button is called a tab whatever its role says. Roles not
// listed give no noun, and the sentence then ends at the quoted title.
std::optional<std::string_view> noun(const ReproStep& step) {
  if (step.subrole == "AXTabButton") return "tab";
  if (!step.role) return std::nullopt;
  const std::string& r = *step.role;
  if (r == "AXTab") return "tab";
  if (r == "AXCheckBox") return "checkbox";
  if (r == "AXTextField" || r == "AXTextArea" || r == "AXComboBox") return "field";
  if (r == "AXLink") return "link";
  if (r == "AXPopUpButton" || r == "AXMenuButton") return "menu";
  if (r == "AXSlider") return "slider";
  return std::nullopt;
}

std::string coordinate(double value) {
  double rounded = Rounding::rounded(value);
  // Converting a double outside the range of long long is undefined, so values near its limit of
  // about 9.22e18, infinities and NaN are printed as floating point instead.
  if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18) return std::to_string(rounded);
  return std::to_string(static_cast<long long>(rounded));
}

std::string target(const ReproStep& step) {
  std::string v(verb(step.action));
  // A title takes precedence over the position. Menu wording applies to single clicks only; a
  // right click on a menu item still reads as "Right-click" with the title.
  if (step.title) {
    if (step.action == ReproStep::Action::click && step.role == "AXMenuBarItem")
      return "Open the " + inQuotes(*step.title) + " menu";
    if (step.action == ReproStep::Action::click && step.role == "AXMenuItem") return "Choose " + inQuotes(*step.title);
    if (auto n = noun(step)) return v + " the " + inQuotes(*step.title) + " " + std::string(*n);
    return v + " " + inQuotes(*step.title);
  }
  if (step.x && step.y) return v + " at " + coordinate(*step.x) + ", " + coordinate(*step.y);
  return v;
}

}  // namespace

// The window title is copied as logged and cleaned only when the text is built. An event that does
// not say whether it was in the recording counts as inside.
ReproStep::ReproStep(const ReproEvent& event)
    : time(event.time),
      app(event.app),
      bundleID(event.bundleID),
      window(event.window),
      role(event.role),
      subrole(event.subrole),
      title(ReproText::name(event.title)),
      x(event.x),
      y(event.y),
      inRecording(event.inRecording.value_or(true)),
      keys(event.keys),
      keyName(event.keyName),
      modifiers(event.modifiers.value_or(std::vector<std::string>{})) {
  switch (event.kind) {
    // A missing click count means one, and a third click in a row is also a double click.
    case ReproEvent::Kind::click: action = event.clickCount.value_or(1) >= 2 ? Action::doubleClick : Action::click; break;
    case ReproEvent::Kind::rightClick: action = Action::rightClick; break;
    case ReproEvent::Kind::key: action = Action::key; break;
  }
}

std::string ReproStep::text() const {
  std::string count = repeats >= 2 ? " " + std::to_string(repeats) + " times" : "";
  const bool namesApp = app && !app->empty();
  if (action == Action::key) {
    std::string out = "Press " + keys.value_or("a shortcut") + count;
    if (namesApp) out += " in " + *app;
    return out;
  }
  std::string out = target(*this) + count;
  if (namesApp) out += " in " + *app;
  // The window is named only when the element has no title, since the position alone says little.
  if (!title) {
    if (auto w = ReproText::name(window)) out += (namesApp ? ", window " : " in the window ") + inQuotes(*w);
  }
  if (!inRecording) out += " (outside the recording)";
  return out;
}

std::string ReproStep::line(int number) const {
  return std::to_string(number) + ". " + text() + " (" + ReproTime::text(time) + ")";
}

// Two steps without an x match each other. The limit is inclusive and measured in a straight line:
// from 100, 100 to 105, 106 is about 7.8 points, within the limit of 8.
bool ReproStep::samePlace(const ReproStep& other) const {
  if (!x) return !other.x;
  if (!y || !other.x || !other.y) return false;
  return std::hypot(*x - *other.x, *y - *other.y) <= ReproStepBuilder::sameSpot;
}

bool ReproStep::sameTarget(const ReproStep& other) const {
  if (action != other.action || app != other.app) return false;
  if (action == Action::key) return keys == other.keys;
  // Titled elements match by title and role even if the pointer moved between clicks; position
  // decides only when neither step has a title.
  if (title) return other.title == title && role == other.role;
  return !other.title && samePlace(other);
}

}  // namespace pictrove
