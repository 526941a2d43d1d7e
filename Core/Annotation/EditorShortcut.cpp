/*
 * Supplies the two texts of each row in the editor's shortcut help: what the shortcut does and
 * which keys trigger it. Both are switches over EditorShortcut, so a new shortcut needs a case in
 * each. These are labels only; no key press is handled here, so a changed binding must be changed
 * here too.
 */
#include "Core/Annotation/EditorShortcut.h"

#include "Core/Annotation/AnnotationTool.h"
#include "Core/Hotkeys/ShortcutLabel.h"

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
    case EditorShortcut::nudge: return "Nudge the selection (Shift for 10 pixels)";
    case EditorShortcut::applyCrop: return "Apply the crop, or edit the selected text";
    case EditorShortcut::copyText: return "Copy the selected words while typing a text";
    // Written by hand in the order of the tool table, so that each name lines up with its letter
    // from keys: V for Select, A for Arrow, on to C for Crop. Reordering or adding a tool means
    // editing this string.
    case EditorShortcut::chooseTool: return "Select, Arrow, Rectangle, Text, Highlight, Blur, Counter, Crop";
  }
  // Reached only by a value outside the enum, and gives an empty title.
  return {};
}

std::string keys(EditorShortcut shortcut) {
  using ShortcutLabel::Scope;
  HotkeyModifiers command = HotkeyModifiers::command();
  HotkeyModifiers shiftCommand = HotkeyModifiers::shift() | command;
  // Labels are joined in the in-app scope, so every modifier combination below is spelled the same
  // way.
  auto inApp = [](HotkeyModifiers m, std::string_view key) { return ShortcutLabel::joined(m, key, Scope::inApp); };
  switch (shortcut) {
    case EditorShortcut::save: return inApp(command, "S");
    case EditorShortcut::saveAs: return inApp(shiftCommand, "S");
    case EditorShortcut::copy: return inApp(command, "C");
    case EditorShortcut::close: return "Esc or " + inApp(command, "W");
    case EditorShortcut::undo: return inApp(command, "Z");
    case EditorShortcut::redo: return inApp(shiftCommand, "Z");
    case EditorShortcut::zoomIn: return inApp(command, "+");
    case EditorShortcut::zoomOut: return inApp(command, "-");
    case EditorShortcut::zoomToFit: return inApp(command, "0");
    case EditorShortcut::deleteSelection: return "Backspace or Delete";
    case EditorShortcut::nudge: return "\u2190 \u2192 \u2191 \u2193";
    case EditorShortcut::applyCrop: return "Return";
    // The same keys as copy; the title tells them apart, as this one applies while a text is being
    // typed.
    case EditorShortcut::copyText: return inApp(command, "C");
    case EditorShortcut::chooseTool: {
      std::string letters;
      for (auto tool : allCases<AnnotationTool>()) {
        if (!letters.empty()) letters += ' ';
        // Shifts a lowercase ASCII letter to its capital: 'v' - 'a' + 'A' is 'V'. With the spaces
        // the result reads "V A R T H B N C".
        letters += static_cast<char>(pictrove::shortcut(tool) - 'a' + 'A');
      }
      return letters;
    }
  }
  return {};
}

}  // namespace pictrove
