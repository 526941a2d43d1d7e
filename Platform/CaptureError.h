#pragma once
#include <string>
#include <string_view>

namespace pictrove {

// Why a display or window could not be captured; `message()` is the sentence
// the person sees (English source text).
struct CaptureError {
  enum class Kind { failed, noDisplay, windowGone, permissionMissing };
  Kind kind = Kind::failed;
  std::string detail;  // the carried text of `failed`

  static CaptureError failed(std::string text) { return {Kind::failed, std::move(text)}; }
  static CaptureError noDisplay() { return {Kind::noDisplay, {}}; }
  static CaptureError windowGone() { return {Kind::windowGone, {}}; }
  static CaptureError permissionMissing() { return {Kind::permissionMissing, {}}; }

  std::string message() const {
    switch (kind) {
      case Kind::failed: return detail;
      case Kind::noDisplay: return "That display isn't available anymore.";
      case Kind::windowGone: return "That window closed before it could be captured.";
      case Kind::permissionMissing: return "Pictrove doesn't have Screen Recording permission.";
    }
    return detail;
  }
};

}  // namespace pictrove
