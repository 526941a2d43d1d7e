/*
 * Folds stitching results, one at a time and in order, into a hint, a count of consecutive still
 * frames and a decision to go on or finish.
 */
#include "Core/Capture/ScrollSession.h"

#include "Core/Capture/ScrollingCapture.h"

namespace pictrove {

ScrollSession::Decision ScrollSession::record(const ScrollStep& step) {
  switch (step.kind) {
    case ScrollStep::Kind::appended:
      // Movement restarts the count: three still frames, one appended and three still again do not
      // finish.
      unchangedInARow = 0;
      hint = ScrollHint::keepGoing;
      return Decision::keepGoing;
    case ScrollStep::Kind::unchanged:
      ++unchangedInARow;
      // A person scrolling by hand is never stopped by a still page.
      if (autoScrolling && unchangedInARow >= ScrollingCapture::unchangedFramesAtTheEnd) {
        hint = ScrollHint::reachedEnd;
        return Decision::finish;
      }
      // The hint stays as it was, so a pause does not wipe out an earlier request to slow down.
      return Decision::keepGoing;
    case ScrollStep::Kind::noOverlap:
      unchangedInARow = 0;
      hint = ScrollHint::slower;
      return Decision::keepGoing;
    case ScrollStep::Kind::reachedMaximum:
      hint = ScrollHint::longest;
      return Decision::finish;
  }
  return Decision::keepGoing;
}

}  // namespace pictrove
