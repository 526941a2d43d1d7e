#pragma once
// One mark of an annotate edit, in image pixels from the image's top left.
#include <string>
#include <variant>

#include "Core/Base/Geometry.h"

namespace pictrove {

struct AgentMark {
  // An arrow pointing at `to`.
  struct Arrow {
    Point from, to;
    friend bool operator==(const Arrow&, const Arrow&) = default;
  };
  // A rectangle outline.
  struct Box {
    Rect rect;
    friend bool operator==(const Box&, const Box&) = default;
  };
  // A text label with its top left at `at`.
  struct Text {
    Point at;
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  // A numbered step; steps count 1, 2, 3 in the order given.
  struct Step {
    Point at;
    friend bool operator==(const Step&, const Step&) = default;
  };

  std::variant<Arrow, Box, Text, Step> value;

  static AgentMark arrow(Point from, Point to) { return {Arrow{from, to}}; }
  static AgentMark box(Rect rect) { return {Box{rect}}; }
  static AgentMark text(Point at, std::string text) { return {Text{at, std::move(text)}}; }
  static AgentMark step(Point at) { return {Step{at}}; }

  friend bool operator==(const AgentMark&, const AgentMark&) = default;
};

}  // namespace pictrove
