#include "Core/Annotation/EditorShortcut.h"

#include "Core/Annotation/AnnotationTool.h"

namespace pictrove {

std::string_view title(EditorShortcut shortcut) {
  switch (shortcut) {
    case EditorShortcut::save: return "Save to the capture folder";
    case EditorShortcut::saveAs: return "Save As\u2026";
    case EditorShortcut::copy: return "Copy the image and close";
    case EditorShortcut::close: return "Close";
    case EditorShortcut::undo: return "Undo";
    case EditorShortcut::redo: return "Redo";
    case EditorShortcut::zoomIn: return "Zoom In";
    case EditorShortcut::zoomOut: return "Zoom Out";
    case EditorShortcut::zoomToFit: return "Zoom to Fit";
    case EditorShortcut::deleteSelection: return "Delete the selected annotation";
    case EditorShortcut::nudge: return "Nudge the selection (\u21E7 for 10 points)";
    case EditorShortcut::applyCrop: return "Apply the crop, or edit the selected text";
    case EditorShortcut::copyText: return "Copy the selected words while typing a text";
    case EditorShortcut::chooseTool: return "Select, Arrow, Rectangle, Text, Highlight, Blur, Counter, Crop";
  }
  return {};
}

std::string keys(EditorShortcut shortcut) {
  switch (shortcut) {
    case EditorShortcut::save: return "\u2318S";
    case EditorShortcut::saveAs: return "\u21E7\u2318S";
    case EditorShortcut::copy: return "\u2318C";
    case EditorShortcut::close: return "Esc or \u2318W";
    case EditorShortcut::undo: return "\u2318Z";
    case EditorShortcut::redo: return "\u21E7\u2318Z";
    case EditorShortcut::zoomIn: return "\u2318+";
    case EditorShortcut::zoomOut: return "\u2318-";
    case EditorShortcut::zoomToFit: return "\u23180";
    case EditorShortcut::deleteSelection: return "\u232B";
    case EditorShortcut::nudge: return "\u2190 \u2192 \u2191 \u2193";
    case EditorShortcut::applyCrop: return "\u21A9";
    case EditorShortcut::copyText: return "\u2318C";
    case EditorShortcut::chooseTool: {
      std::string letters;
      for (auto tool : allCases<AnnotationTool>()) {
        if (!letters.empty()) letters += ' ';
        letters += static_cast<char>(pictrove::shortcut(tool) - 'a' + 'A');
      }
      return letters;
    }
  }
  return {};
}

}  // namespace pictrove
