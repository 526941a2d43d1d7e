#pragma once

namespace pictrove {

// The outline of the notch panel: a box hanging below the notch, exactly the
// notch, or the notch with a wing on each side.
struct NotchHUDShape {
  enum class Kind { dropdown, collapsed, wings };
  Kind kind = Kind::collapsed;
  // For `dropdown`.
  double width = 0;
  double contentHeight = 0;

  static constexpr NotchHUDShape dropdown(double width, double contentHeight) {
    return {Kind::dropdown, width, contentHeight};
  }
  static constexpr NotchHUDShape collapsed() { return {}; }
  static constexpr NotchHUDShape wings() { return {Kind::wings, 0, 0}; }
  friend bool operator==(const NotchHUDShape&, const NotchHUDShape&) = default;
};

}  // namespace pictrove
