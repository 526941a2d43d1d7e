/*
 * Puts an agent's action into words for the approval question by testing which alternative the
 * variant holds. request gives the verb phrase, while targetLabel and target give the two halves
 * of the line below it. request and target end in a plain std::get of Pair, which throws for any
 * other type, so a new alternative needs its own branch before that point.
 */
#include "Core/Agents/AgentAction.h"

#include <cmath>
#include <cstdio>

#include "Core/Agents/AgentEdits.h"
#include "Core/Agents/AgentNumberText.h"

namespace pictrove {

namespace {

// The last component, as a file's name is shown; a trailing slash is ignored.
std::string lastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/tmp/shots/" has lost its slash by now and gives "shots". The size test keeps "/" itself,
  // which would otherwise give an empty name.
  auto slash = path.rfind('/');
  return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

}  // namespace

std::string AgentAction::name() const {
  // The numbers are positions in the variant's declaration, so reordering the alternatives there
  // changes the names here without a compile error; Pair, the last, takes the default.
  switch (value.index()) {
    case 0: return "shot";
    case 1: return "same-area";
    case 2: return "record";
    case 3: return "last";
    case 4: return "history search";
    case 5: return "edit " + std::string(std::get<Edit>(value).edit.name());
    default: return "pair";
  }
}

bool AgentAction::captures() const {
  return std::holds_alternative<Shot>(value) || std::holds_alternative<SameArea>(value) ||
         std::holds_alternative<Record>(value);
}

std::string AgentAction::request() const {
  if (const auto* shot = std::get_if<Shot>(&value)) {
    if (std::holds_alternative<AgentShotTarget::Area>(shot->target.value)) return "capture an area of the screen";
    if (std::holds_alternative<AgentShotTarget::Window>(shot->target.value)) return "capture a window";
    // Area and Window have returned by now; std::get throws if the target is anything but a
    // Screen.
    return "capture display " + std::to_string(std::get<AgentShotTarget::Screen>(shot->target.value).number);
  }
  if (std::holds_alternative<SameArea>(value)) return "capture the same area again";
  if (const auto* record = std::get_if<Record>(&value))
    return "record a " + secondsText(record->seconds) + " second clip";
  if (const auto* last = std::get_if<Last>(&value))
    return last->ocr ? "read the text of your last capture" : "get your last capture";
  if (std::holds_alternative<Search>(value)) return "search your captures";
  if (const auto* edit = std::get_if<Edit>(&value)) {
    // Indexed by the position of the edit's alternative, so the order and number of phrases must
    // follow that variant.
    static constexpr const char* phrases[] = {"crop a capture",   "draw on a capture",   "hide parts of a capture",
                                              "resize a capture", "compress a capture", "beautify a capture"};
    return phrases[edit->edit.value.index()];
  }
  return std::get<Pair>(value).gif ? "make a before and after GIF of two captures"
                                   : "pair two captures as before and after";
}

std::string AgentAction::targetLabel() const {
  // The three capturing actions share one label; Last and Edit fall through to "Capture".
  if (captures()) return "Target";
  if (std::holds_alternative<Search>(value)) return "Search for";
  if (std::holds_alternative<Pair>(value)) return "Captures";
  return "Capture";
}

std::string AgentAction::target() const {
  if (const auto* shot = std::get_if<Shot>(&value)) {
    if (const auto* area = std::get_if<AgentShotTarget::Area>(&shot->target.value)) return areaText(area->rect);
    if (const auto* window = std::get_if<AgentShotTarget::Window>(&shot->target.value)) return window->name;
    return "Display " + std::to_string(std::get<AgentShotTarget::Screen>(shot->target.value).number);
  }
  if (const auto* same = std::get_if<SameArea>(&value))
    return same->label ? "The last area, labelled " + std::string(toString(*same->label)) : "The last area";
  if (const auto* record = std::get_if<Record>(&value))
    return record->area ? areaText(*record->area) : "The display with the pointer";
  if (std::holds_alternative<Last>(value)) return "Your most recent capture";
  if (const auto* search = std::get_if<Search>(&value)) return "\u201C" + search->query + "\u201D";
  if (const auto* edit = std::get_if<Edit>(&value)) {
    const std::string description = AgentEdits::describe(edit->edit);
    // Just the file's name is shown: "/tmp/a.png" gives "a.png: " and the description. Without a
    // file the edit is worded as one of the most recent capture.
    if (edit->input.file) return lastComponent(*edit->input.file) + ": " + description;
    return "Your most recent capture: " + description;
  }
  const auto& pair = std::get<Pair>(value);
  return "Before: " + pair.before.description() + ". After: " + pair.after.description() + ".";
}

// The scale chooses the unit's name and nothing else; the rectangle is passed on without being
// multiplied.
std::string AgentAction::areaText(const Rect& area, double scale) {
  return AgentNumberText::rect(area, scale == 1 ? "pixels" : "logical pixels");
}

std::string AgentAction::secondsText(double seconds) {
  // Infinity equals its own trunc, so the finite test has to keep it from whole. A value such as
  // 2.96 goes to the one-decimal form and reads "3.0".
  if (std::isfinite(seconds) && std::trunc(seconds) == seconds) return AgentNumberText::whole(seconds);
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.1f", seconds);
  return buffer;
}

}  // namespace pictrove
