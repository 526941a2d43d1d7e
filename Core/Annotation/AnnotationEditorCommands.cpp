// The editor's commands other than pointer events; each records at most one
// undo step.
#include "Core/Annotation/AnnotationEditor.h"
#include "Core/Base/Unicode.h"

namespace pictrove {

// The selection is cleared even if the document did not change, so it cannot go on naming a
// removed mark.
void AnnotationEditor::deleteSelection() {
  if (drag_ || !selection_) return;
  AnnotationDocument before = document_;
  document_.remove(*selection_);
  recordIfChanged(before);
  selection_.reset();
}

// The callback works on a copy, so returning false leaves the document untouched. Setting a value
// the mark already has yields an equal document and no undo step.
void AnnotationEditor::changeSelection(const std::function<bool(AnnotationItem&)>& change) {
  if (drag_) return;
  auto item = selectedItem();
  if (!item || !change(*item)) return;
  AnnotationDocument before = document_;
  document_.update(*item);
  recordIfChanged(before);
}

void AnnotationEditor::moveSelection(double dx, double dy) {
  changeSelection([&](AnnotationItem& item) {
    item = item.moved(dx, dy);
    return true;
  });
}

// The style is stored even with nothing selected, so the next mark drawn uses it.
void AnnotationEditor::setColor(AnnotationColor color) {
  style_.color = color;
  restyleSelection();
}

void AnnotationEditor::setLineWidth(double lineWidth) {
  style_.lineWidth = lineWidth;
  restyleSelection();
}

void AnnotationEditor::restyleSelection() {
  changeSelection([&](AnnotationItem& item) {
    item.style = style_;
    // A text mark holds its own font size, derived from the style, so it has to be refreshed along
    // with the style or the text would keep its old size.
    if (auto* text = std::get_if<TextShape>(&item.shape)) text->fontSize = style_.fontSize();
    return true;
  });
}

void AnnotationEditor::setFillsRectangles(bool filled) {
  fillsRectangles_ = filled;
  changeSelection([&](AnnotationItem& item) {
    auto* rectangle = std::get_if<RectangleShape>(&item.shape);
    if (rectangle) rectangle->filled = filled;
    // Returning false for other shapes skips the edit, though the new default for later rectangles
    // is already stored.
    return rectangle != nullptr;
  });
}

void AnnotationEditor::setRedactionStyle(RedactionStyle style) {
  redactionStyle_ = style;
  changeSelection([&](AnnotationItem& item) {
    auto* redaction = std::get_if<RedactionShape>(&item.shape);
    if (redaction) redaction->style = style;
    return redaction != nullptr;
  });
}

std::optional<Uuid> AnnotationEditor::addText(std::string_view string, Point origin) {
  if (drag_ || Unicode::trimmed(string).empty()) return std::nullopt;
  // Stored untrimmed: only the emptiness test ignores white space.
  AnnotationItem item{Uuid::random(), TextShape{origin, std::string(string), style_.fontSize()}, style_};
  AnnotationDocument before = document_;
  document_.add(item);
  recordIfChanged(before);
  selection_ = item.id;
  return item.id;
}

// An unknown id or a mark that is not text is ignored. text points into the local copy in item, so
// the new string reaches the document only through update.
void AnnotationEditor::setText(std::string_view string, const Uuid& id) {
  if (drag_) return;
  auto item = document_[id];
  if (!item) return;
  auto* text = std::get_if<TextShape>(&item->shape);
  if (!text) return;
  AnnotationDocument before = document_;
  if (Unicode::trimmed(string).empty()) {
    // Clearing a text's contents deletes the mark.
    document_.remove(id);
    if (selection_ == id) selection_.reset();
  } else {
    text->string = std::string(string);
    document_.update(*item);
  }
  recordIfChanged(before);
}

// One copy is taken before the loop, so the whole batch is undone in a single step. Marks are
// added in the order given, and the selection stays as it was.
void AnnotationEditor::addItems(const std::vector<AnnotationItem>& items) {
  if (drag_ || items.empty()) return;
  AnnotationDocument before = document_;
  for (const auto& item : items) document_.add(item);
  recordIfChanged(before);
}

void AnnotationEditor::applyCrop() {
  if (tool_ != AnnotationTool::crop || drag_ || !pendingCrop_) return;
  AnnotationDocument before = document_;
  // The whole image normalizes to no crop, so applying it removes a crop.
  document_.crop = document_.normalizedCrop(*pendingCrop_);
  recordIfChanged(before);
  // Clearing the pending crop and leaving the crop tool belong together, since one is set exactly
  // while the other is active.
  pendingCrop_.reset();
  tool_ = AnnotationTool::select;
}

// Widens only the pending crop; the document keeps its crop until applyCrop runs, so this records
// no undo step.
void AnnotationEditor::resetCrop() {
  if (tool_ != AnnotationTool::crop || drag_) return;
  pendingCrop_ = document_.bounds();
}

// The current document is handed to the history in exchange for the earlier one; with nothing to
// go back to, no value comes back and the state stays put.
void AnnotationEditor::undo() {
  if (drag_) return;
  if (auto previous = history_.undo(document_)) restore(std::move(*previous));
}

void AnnotationEditor::redo() {
  if (drag_) return;
  if (auto next = history_.redo(document_)) restore(std::move(*next));
}

// Replaces the whole document, so the selection is checked again: it survives if its mark exists
// in the restored version and is cleared otherwise.
void AnnotationEditor::restore(AnnotationDocument document) {
  document_ = std::move(document);
  if (selection_ && !document_[*selection_]) selection_.reset();
  // An unapplied crop adjustment is dropped.
  if (tool_ == AnnotationTool::crop) pendingCrop_ = document_.crop ? *document_.crop : document_.bounds();
}

}  // namespace pictrove
