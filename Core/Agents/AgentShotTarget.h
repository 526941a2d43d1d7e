#pragma once
// What a `shot` captures.
#include <cstdint>
#include <string>
#include <variant>

#include "Core/Base/Geometry.h"

namespace pictrove {

struct AgentShotTarget {
  // Points from the top left of the main display, y growing downwards.
  struct Area {
    Rect rect;
    friend bool operator==(const Area&, const Area&) = default;
  };
  // An application name or a window title.
  struct Window {
    std::string name;
    friend bool operator==(const Window&, const Window&) = default;
  };
  // A display number; 1 is the main display.
  struct Screen {
    std::int64_t number = 1;
    friend bool operator==(const Screen&, const Screen&) = default;
  };

  std::variant<Area, Window, Screen> value;

  static AgentShotTarget area(Rect rect) { return {Area{rect}}; }
  static AgentShotTarget window(std::string name) { return {Window{std::move(name)}}; }
  static AgentShotTarget screen(std::int64_t number) { return {Screen{number}}; }

  friend bool operator==(const AgentShotTarget&, const AgentShotTarget&) = default;
};

}  // namespace pictrove
