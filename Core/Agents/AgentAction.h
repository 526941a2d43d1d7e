#pragma once
// What an agent asks for, and the words that describe it to people.
#include <optional>
#include <string>
#include <variant>

#include "Core/Agents/AgentCaptureLabel.h"
#include "Core/Agents/AgentEdit.h"
#include "Core/Agents/AgentEditInput.h"
#include "Core/Agents/AgentShotTarget.h"
#include "Core/Base/Geometry.h"
#include "Core/Pairs/PairArrangement.h"
#include "Core/Pairs/PairInput.h"

namespace pictrove {

struct AgentAction {
  struct Shot {
    AgentShotTarget target;
    friend bool operator==(const Shot&, const Shot&) = default;
  };
  // The last picked area again, without the picker; the label stays with the file.
  struct SameArea {
    std::optional<AgentCaptureLabel> label;
    friend bool operator==(const SameArea&, const SameArea&) = default;
  };
  // A video-only clip of the area, or of the display with the pointer.
  struct Record {
    double seconds = 0;
    std::optional<Rect> area;
    friend bool operator==(const Record&, const Record&) = default;
  };
  // The most recent capture, with its text when `ocr`.
  struct Last {
    bool ocr = false;
    friend bool operator==(const Last&, const Last&) = default;
  };
  struct Search {
    std::string query;
    friend bool operator==(const Search&, const Search&) = default;
  };
  struct Edit {
    AgentEdit edit;
    AgentEditInput input;
    friend bool operator==(const Edit&, const Edit&) = default;
  };
  struct Pair {
    PairInput before;
    PairInput after;
    bool gif = false;
    PairArrangement arrangement = PairArrangement::automatic;
    friend bool operator==(const Pair&, const Pair&) = default;
  };

  std::variant<Shot, SameArea, Record, Last, Search, Edit, Pair> value;

  // The command's name: "shot", "history search", "edit crop", ...
  std::string name() const;
  // True for the actions that take a new capture.
  bool captures() const;

  // What the action asks for, as the approval question says it (English
  // source text): "capture a window".
  std::string request() const;
  // The label of the target line: "Target", "Capture", "Search for", "Captures".
  std::string targetLabel() const;
  // What the action touches, in plain words (not translated).
  std::string target() const;

  // "x 10, y 21, 300 × 200 pixels" (logical pixels at another scale than 1),
  // each number rounded halves away from zero.
  static std::string areaText(const Rect& area, double scale = 1);
  // "5", or one decimal for anything not whole: "2.5".
  static std::string secondsText(double seconds);

  friend bool operator==(const AgentAction&, const AgentAction&) = default;
};

}  // namespace pictrove
