#pragma once
// The accessible elements of other programs, read through the desktop's
// accessibility bus. Calls go into other processes and may block: one thread
// owns an instance and makes every call on it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/Geometry.h"
#include "Core/Capture/AccessibilityNode.h"
#include "Core/Recording/SecureInput.h"

namespace pictrove {

class AccessibilityElements {
 public:
  // How long one request to another program may take.
  static constexpr int timeoutMilliseconds = 200;
  // How long one whole chain may take; what was read by then is the chain.
  static constexpr int chainMilliseconds = 500;
  static constexpr std::size_t maximumChain = 40;
  // How long, and through how many elements, the focused one is looked for.
  static constexpr int focusMilliseconds = 250;
  static constexpr std::size_t maximumFocusSearch = 3000;

  virtual ~AccessibilityElements() = default;

  // Whether the accessibility registry answers.
  virtual bool allowed() = 0;

  // The elements of process `pid` at `point`, deepest first, up through its
  // ancestors (at most `maximumChain`); empty when there is none or the
  // program doesn't answer. Points and frames are in the window system's
  // screen coordinates (origin at the top-left of the whole screen, y down).
  virtual std::vector<AccessibilityNode> chain(Point point, std::int32_t pid) = 0;

  // What holds the keyboard in process `pid`: a password field, something
  // else, or unknown when the program doesn't say.
  virtual SecureInput::FocusedField focusedField(std::int32_t pid) = 0;
  // How long reading an address field may take in all.
  static constexpr int addressMilliseconds = 900;
  // The text of the address field of the top-level window named
  // `windowTitle` (the active one when no window has that name): an editable
  // one-line field, the one whose name speaks of an address when there are
  // several. None when nothing answers in time.
  virtual std::optional<std::string> addressField(const std::optional<std::string>& windowTitle) = 0;
};

}  // namespace pictrove
