#pragma once
#include <string>
#include <string_view>

namespace pictrove {

// Why a display or window could not be captured; `message()` is the sentence
// the person sees (English source text).
struct CaptureError {
  enum class Kind { failed, noDisplay, windowGone, permissionMissing, unsupportedDepth };
  Kind kind = Kind::failed;
  std::string detail;  // the carried text of `failed`, the color depth of `unsupportedDepth`

  static CaptureError failed(std::string text) { return {Kind::failed, std::move(text)}; }
  static CaptureError noDisplay() { return {Kind::noDisplay, {}}; }
  static CaptureError windowGone() { return {Kind::windowGone, {}}; }
  static CaptureError permissionMissing() { return {Kind::permissionMissing, {}}; }
  // A screen whose pixels are palette indices or of an unknown layout.
  static CaptureError unsupportedDepth(int depth) { return {Kind::unsupportedDepth, std::to_string(depth)}; }

  std::string message() const {
    switch (kind) {
      case Kind::failed: return detail;
      case Kind::noDisplay: return "That display isn't available anymore.";
      case Kind::windowGone: return "That window closed before it could be captured.";
      case Kind::permissionMissing: return "Pictrove doesn't have permission to share the screen.";
      case Kind::unsupportedDepth:
        return "Pictrove can't capture a screen with " + detail +
               "-bit color. Set the display to 16-bit color or more.";
    }
    return detail;
  }
};

}  // namespace pictrove
