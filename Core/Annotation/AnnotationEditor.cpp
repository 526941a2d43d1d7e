/*
 * Turns pointer events into edits of one annotated image. A press stores a Drag holding what it
 * grabbed, the press point and a copy of the document; each move recomputes the result from that
 * stored start, and release or cancel ends the drag. Mark drags change document_ as they go, so
 * release compares it with the stored copy to record one undo step, and cancel puts the copy back.
 * Crop drags change only pendingCrop_, which stays out of the document until it is applied.
 */
#include "Core/Annotation/AnnotationEditor.h"

#include <algorithm>
#include <cmath>

#include "Core/Annotation/AnnotationGeometry.h"
#include "Core/Base/Overloaded.h"

namespace pictrove {

AnnotationEditor::AnnotationEditor(AnnotationDocument document, int historyLimit,
                                   std::shared_ptr<const TextMeasurer> measurer)
    : document_(std::move(document)), history_(historyLimit), measurer_(std::move(measurer)) {}

// Looks the id up on each call, so a selection whose mark has gone comes back as none instead of
// stale data.
std::optional<AnnotationItem> AnnotationEditor::selectedItem() const {
  if (!selection_) return std::nullopt;
  return document_[*selection_];
}

Rect AnnotationEditor::canvasRect() const {
  if (tool_ == AnnotationTool::crop || !document_.crop) return document_.bounds();
  return *document_.crop;
}

// Passing none and passing an id the document lacks both clear the selection, and the current
// styles stay as they were.
void AnnotationEditor::select(const std::optional<Uuid>& id) {
  auto item = id ? document_[*id] : std::nullopt;
  if (!item) {
    selection_.reset();
    return;
  }
  // The toolbar shows the selected mark's style, and new marks continue in it.
  selection_ = id;
  style_ = item->style;
  if (auto* redaction = std::get_if<RedactionShape>(&item->shape)) redactionStyle_ = redaction->style;
  if (auto* rectangle = std::get_if<RectangleShape>(&item->shape)) fillsRectangles_ = rectangle->filled;
}

// Choosing the current tool again returns early, so an unapplied crop adjustment is not reset. A
// switch is refused during a drag because cancel looks at tool_ to decide whether to put the
// earlier crop back.
void AnnotationEditor::setTool(AnnotationTool tool) {
  if (tool == tool_ || drag_) return;
  tool_ = tool;
  if (tool == AnnotationTool::crop) {
    pendingCrop_ = document_.crop ? *document_.crop : document_.bounds();
    selection_.reset();
  } else {
    pendingCrop_.reset();
  }
}

void AnnotationEditor::pointerDown(Point p, double tolerance) {
  if (drag_) return;
  if (tool_ == AnnotationTool::crop) {
    startCropDrag(p, tolerance);
    return;
  }
  // A handle of the selected mark wins over every drawing tool.
  if (auto selected = selectedItem()) {
    if (auto handle = selected->handle(p, tolerance)) {
      // Resize keeps the mark as it was at the press, and each move resizes that copy rather than
      // the previous result.
      drag_ = Drag{Resize{*selected, *handle}, p, document_, std::nullopt};
      return;
    }
  }

  std::optional<AnnotationShape> shape;
  switch (tool_) {
    case AnnotationTool::select: {
      auto hit = document_.item(p, tolerance, *measurer_);
      if (!hit) {
        selection_.reset();
        return;
      }
      select(hit->id);
      // The press leaves the document unchanged, so a click without movement ends with before
      // equal to document_ and records no step.
      drag_ = Drag{Move{*hit}, p, document_, std::nullopt};
      return;
    }
    case AnnotationTool::text:
    case AnnotationTool::crop: return;
    case AnnotationTool::arrow: shape = ArrowShape{p, p}; break;
    case AnnotationTool::rectangle: shape = RectangleShape{Rect(p, {}), fillsRectangles_}; break;
    case AnnotationTool::highlight: shape = HighlightShape{Rect(p, {})}; break;
    case AnnotationTool::redact: shape = RedactionShape{Rect(p, {}), redactionStyle_}; break;
    // The 0 is a placeholder; adding the mark to the document renumbers the counters in item
    // order.
    case AnnotationTool::counter: shape = CounterShape{p, 0}; break;
  }

  // Copied ahead of the add, so that undo, cancel or a drag that ends too small returns to a
  // document without the new mark.
  AnnotationDocument before = document_;
  AnnotationItem item{Uuid::random(), *shape, style_};
  document_.add(item);
  selection_ = item.id;
  // Dragging positions a counter and shapes the other marks.
  AnnotationItem placed = *document_[item.id];
  // The mark was read back after the add, so the drag carries its assigned counter number and not
  // the 0 it was built with.
  DragKind kind = placed.isCounter() ? DragKind{Move{placed}} : DragKind{Draw{placed}};
  drag_ = Drag{std::move(kind), p, std::move(before), std::nullopt};
}

// A handle is tried first, then the inside of the pending crop, and any other press draws a new
// crop. A crop covering the whole image has no room to slide, so a press inside it draws instead.
void AnnotationEditor::startCropDrag(Point p, double tolerance) {
  Rect r = pendingCrop_ ? *pendingCrop_ : document_.bounds();
  DragKind kind = CropDraw{};
  if (auto handle = AnnotationGeometry::nearestHandle(AnnotationGeometry::rectHandlePoints(r), p, tolerance))
    kind = CropResize{r, *handle};
  else if (pendingCrop_ && r.contains(p) && r != document_.bounds())
    kind = CropMove{r};
  drag_ = Drag{std::move(kind), p, document_, pendingCrop_};
}

void AnnotationEditor::pointerDragged(Point p, bool constrained) {
  if (!drag_) return;
  if (std::holds_alternative<Move>(drag_->kind) || std::holds_alternative<Resize>(drag_->kind) ||
      std::holds_alternative<Draw>(drag_->kind))
    dragMark(*drag_, p, constrained);
  else
    dragCrop(*drag_, p, constrained);
}

void AnnotationEditor::dragMark(const Drag& drag, Point p, bool constrained) {
  Point start = drag.start;
  double dx = p.x - start.x, dy = p.y - start.y;
  std::visit(Overloaded{
                 [&](const Move& move) {
                   // Measured from the press each time, so no error accumulates.
                   if (constrained) {
                     // The longer axis wins: dx 12 and dy -5 become 12 and 0. Equal distances give
                     // a vertical move.
                     if (std::abs(dx) > std::abs(dy)) dy = 0;
                     else dx = 0;
                   }
                   document_.update(move.item.moved(dx, dy));
                 },
                 [&](const Resize& resize) { document_.update(resize.item.resized(resize.handle, p, constrained)); },
                 [&](const Draw& draw) {
                   AnnotationItem item = draw.item;
                   Rect spanned = AnnotationGeometry::rect(start, p, constrained);
                   std::visit(Overloaded{
                                  [&](ArrowShape& a) {
                                    a.start = start;
                                    a.end = constrained ? AnnotationGeometry::constrainedAngle(start, p) : p;
                                  },
                                  [&](RectangleShape& r) { r.rect = spanned; },
                                  [&](HighlightShape& h) { h.rect = spanned; },
                                  [&](RedactionShape& r) { r.rect = spanned; },
                                  [](TextShape&) {},
                                  [](CounterShape&) {},
                              },
                              item.shape);
                   document_.update(item);
                 },
                 [](const auto&) {},
             },
             drag.kind);
}

// std::clamp requires the lower bound not to exceed the upper, so pixelSize must not be negative.
Point AnnotationEditor::clampedToImage(Point p) const {
  return {std::clamp(p.x, 0.0, document_.pixelSize.width), std::clamp(p.y, 0.0, document_.pixelSize.height)};
}

void AnnotationEditor::dragCrop(const Drag& drag, Point p, bool constrained) {
  std::visit(Overloaded{
                 [&](const CropMove& move) {
                   // The crop slides with the pointer but stops at the image's edges.
                   Rect m = move.rect.offsetBy(p.x - drag.start.x, p.y - drag.start.y).standardized();
                   // The position is limited, not the size. In an image 100 wide, a crop 40 wide
                   // starting at x 50 and dragged 30 to the right would reach 80, and stops at 100
                   // - 40 = 60.
                   double x = std::min(std::max(m.minX(), 0.0), document_.pixelSize.width - m.width());
                   double y = std::min(std::max(m.minY(), 0.0), document_.pixelSize.height - m.height());
                   pendingCrop_ = Rect(x, y, m.width(), m.height());
                 },
                 [&](const CropResize& resize) {
                   Point q = clampedToImage(p);
                   if (isCorner(resize.handle)) {
                     // The opposite corner of the crop as it was at the press stays fixed;
                     // standardizing lets the pointer cross it without producing negative sides.
                     Point anchor = AnnotationGeometry::point(opposite(resize.handle), resize.rect);
                     pendingCrop_ = Rect(anchor.x, anchor.y, q.x - anchor.x, q.y - anchor.y).standardized();
                   } else {
                     pendingCrop_ = AnnotationGeometry::resize(resize.rect, resize.handle, q, false);
                   }
                 },
                 [&](const CropDraw&) {
                   pendingCrop_ = AnnotationGeometry::rect(clampedToImage(drag.start), clampedToImage(p), constrained);
                 },
                 [](const auto&) {},
             },
             drag.kind);
}

// Rects need both sides to reach the minimum, arrows only their length. A drag from (0, 0) to (3,
// 3) therefore drops a rectangle of 3 by 3 but keeps an arrow about 4.24 long.
bool AnnotationEditor::drawnMarkStays(const Uuid& id) const {
  auto item = document_[id];
  if (!item) return false;
  auto bigEnough = [](const Rect& r) { return r.width() >= minimumSize && r.height() >= minimumSize; };
  return std::visit(Overloaded{
                        [](const ArrowShape& a) {
                          return std::hypot(a.end.x - a.start.x, a.end.y - a.start.y) >= minimumSize;
                        },
                        [&](const RectangleShape& r) { return bigEnough(r.rect); },
                        [&](const HighlightShape& h) { return bigEnough(h.rect); },
                        [&](const RedactionShape& r) { return bigEnough(r.rect); },
                        [](const TextShape&) { return true; },
                        [](const CounterShape&) { return true; },
                    },
                    item->shape);
}

void AnnotationEditor::pointerUp() {
  if (!drag_) return;
  // Taken out of drag_ first, so the editor is no longer dragging while the stored document and
  // crop are still at hand.
  Drag drag = std::move(*drag_);
  drag_.reset();

  bool cropDrag = std::holds_alternative<CropMove>(drag.kind) || std::holds_alternative<CropResize>(drag.kind) ||
                  std::holds_alternative<CropDraw>(drag.kind);
  if (cropDrag) {
    // The crop reaches the document only when applied.
    if (pendingCrop_ && pendingCrop_->width() >= minimumSize && pendingCrop_->height() >= minimumSize) {
      auto normalized = document_.normalizedCrop(*pendingCrop_);
      // No normalized crop here stands for the whole image, which pendingCrop_ must spell out as
      // the bounds because it stays set while cropping.
      pendingCrop_ = normalized ? *normalized : document_.bounds();
    } else {
      pendingCrop_ = drag.cropBefore;
    }
    return;
  }

  if (auto* draw = std::get_if<Draw>(&drag.kind); draw && !drawnMarkStays(draw->item.id)) {
    // Putting the stored copy back also removes the mark added on the press, so a plain click with
    // a drawing tool leaves no undo step.
    document_ = std::move(drag.before);
    selection_.reset();
    return;
  }
  // One drag is one undo step; a click that changed nothing records nothing.
  recordIfChanged(drag.before);
}

// Each call backs out of one level: a running drag first, then the crop tool with its unapplied
// adjustment, then the selection. A cancelled move or resize keeps its mark selected, while a
// cancelled drawing has no mark left to select.
void AnnotationEditor::cancel() {
  if (drag_) {
    Drag drag = std::move(*drag_);
    drag_.reset();
    document_ = std::move(drag.before);
    if (std::holds_alternative<Draw>(drag.kind)) selection_.reset();
    if (tool_ == AnnotationTool::crop) pendingCrop_ = drag.cropBefore;
    return;
  }
  if (tool_ == AnnotationTool::crop) {
    pendingCrop_.reset();
    tool_ = AnnotationTool::select;
    return;
  }
  selection_.reset();
}

// Must be called after the edit, with the document copied before it; the comparison covers marks,
// crop and size alike.
void AnnotationEditor::recordIfChanged(const AnnotationDocument& before) {
  if (document_ != before) history_.record(before);
}

}  // namespace pictrove
