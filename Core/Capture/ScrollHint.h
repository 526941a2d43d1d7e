/*
 * Maps the state of a scrolling capture to the fixed English sentence shown for it.
 */
#pragma once
#include <string_view>

namespace pictrove {

// What the scrolling-capture control tells the person.
enum class ScrollHint { start, keepGoing, slower, reachedEnd, longest };

constexpr std::string_view text(ScrollHint hint) {
  switch (hint) {
    case ScrollHint::start: return "Scroll down slowly. Done or Esc finishes.";
    case ScrollHint::keepGoing: return "Keep scrolling. Done or Esc finishes.";
    case ScrollHint::slower: return "Scroll a little slower so each part overlaps the last.";
    case ScrollHint::reachedEnd: return "Reached the end of the page.";
    case ScrollHint::longest: return "Reached the longest scrolling capture.";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new hint has no text.
  return {};
}

}  // namespace pictrove
