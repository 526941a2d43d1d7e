#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "Core/Annotation/AnnotationDocument.h"
#include "Core/Annotation/AnnotationHandle.h"
#include "Core/Annotation/AnnotationItem.h"
#include "Core/Annotation/AnnotationStyle.h"
#include "Core/Annotation/AnnotationTool.h"
#include "Core/Annotation/EditHistory.h"
#include "Core/Base/Geometry.h"
#include "Core/Annotation/RedactionStyle.h"
#include "Core/Annotation/TextMeasurer.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// The editing state of one annotated image: the document, tool and style, the
// selection, the crop being adjusted, the pointer drag and a bounded undo
// history of whole documents. Positions and tolerances are image pixels.
//
// Nothing happens outside its operations, and calls that do not fit the state
// (a press during a drag, a release without one, a command during a drag) are
// ignored rather than reported.
class AnnotationEditor {
 public:
  // The smallest width, height or arrow length a drawn mark or a dragged crop
  // may have.
  static constexpr double minimumSize = 4.0;

  // The measurer lays out text marks for hit tests; it must not be null.
  AnnotationEditor(AnnotationDocument document, int historyLimit, std::shared_ptr<const TextMeasurer> measurer);

  const AnnotationDocument& document() const { return document_; }
  const EditHistory<AnnotationDocument>& history() const { return history_; }
  // May name a mark that has gone, which every operation treats as none.
  const std::optional<Uuid>& selection() const { return selection_; }
  AnnotationTool tool() const { return tool_; }
  const AnnotationStyle& style() const { return style_; }
  bool fillsRectangles() const { return fillsRectangles_; }
  RedactionStyle redactionStyle() const { return redactionStyle_; }
  // Set exactly while the crop tool is active.
  const std::optional<Rect>& pendingCrop() const { return pendingCrop_; }

  bool isDragging() const { return drag_.has_value(); }
  bool canUndo() const { return !drag_ && history_.canUndo(); }
  bool canRedo() const { return !drag_ && history_.canRedo(); }
  std::optional<AnnotationItem> selectedItem() const;
  // The part of the image the canvas shows: all of it while cropping.
  Rect canvasRect() const;

  void select(const std::optional<Uuid>& id);
  void setTool(AnnotationTool tool);

  void pointerDown(Point p, double tolerance);
  // `constrained` while Shift is held: squares, 45-degree arrows, straight moves.
  void pointerDragged(Point p, bool constrained);
  void pointerUp();
  void cancel();

  void deleteSelection();
  void moveSelection(double dx, double dy);
  void setColor(AnnotationColor color);
  void setLineWidth(double lineWidth);
  void setFillsRectangles(bool filled);
  void setRedactionStyle(RedactionStyle style);
  // The new mark's id, or none when the text is blank or a drag is running.
  std::optional<Uuid> addText(std::string_view string, Point origin);
  // A blank text deletes the mark.
  void setText(std::string_view string, const Uuid& id);
  void addItems(const std::vector<AnnotationItem>& items);
  void applyCrop();
  void resetCrop();
  void undo();
  void redo();

 private:
  struct Move {
    AnnotationItem item;
  };
  struct Resize {
    AnnotationItem item;
    AnnotationHandle handle;
  };
  struct Draw {
    AnnotationItem item;
  };
  struct CropMove {
    Rect rect;
  };
  struct CropResize {
    Rect rect;
    AnnotationHandle handle;
  };
  struct CropDraw {};
  using DragKind = std::variant<Move, Resize, Draw, CropMove, CropResize, CropDraw>;

  struct Drag {
    DragKind kind;
    Point start;
    AnnotationDocument before;
    std::optional<Rect> cropBefore;
  };

  void startCropDrag(Point p, double tolerance);
  void dragMark(const Drag& drag, Point p, bool constrained);
  void dragCrop(const Drag& drag, Point p, bool constrained);
  bool drawnMarkStays(const Uuid& id) const;
  Point clampedToImage(Point p) const;
  void recordIfChanged(const AnnotationDocument& before);
  // Edits a copy of the selected mark and writes it back as one step; the
  // change returns false when it does not apply to that mark.
  void changeSelection(const std::function<bool(AnnotationItem&)>& change);
  void restyleSelection();
  void restore(AnnotationDocument document);

  AnnotationDocument document_;
  EditHistory<AnnotationDocument> history_;
  std::optional<Uuid> selection_;
  AnnotationTool tool_ = AnnotationTool::select;
  AnnotationStyle style_{AnnotationColor::red, 4.0};
  bool fillsRectangles_ = false;
  RedactionStyle redactionStyle_ = RedactionStyle::pixelate;
  std::optional<Rect> pendingCrop_;
  std::optional<Drag> drag_;
  std::shared_ptr<const TextMeasurer> measurer_;
};

}  // namespace pictrove
