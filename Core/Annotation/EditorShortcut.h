#pragma once
#include <string>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The image editor's keyboard vocabulary, as its help panel lists it.
enum class EditorShortcut {
  save,
  saveAs,
  copy,
  close,
  undo,
  redo,
  zoomIn,
  zoomOut,
  zoomToFit,
  deleteSelection,
  nudge,
  applyCrop,
  copyText,
  chooseTool
};

template <>
struct EnumTraits<EditorShortcut> {
  static constexpr std::array cases{
      EnumCase{EditorShortcut::save, "save"},
      EnumCase{EditorShortcut::saveAs, "saveAs"},
      EnumCase{EditorShortcut::copy, "copy"},
      EnumCase{EditorShortcut::close, "close"},
      EnumCase{EditorShortcut::undo, "undo"},
      EnumCase{EditorShortcut::redo, "redo"},
      EnumCase{EditorShortcut::zoomIn, "zoomIn"},
      EnumCase{EditorShortcut::zoomOut, "zoomOut"},
      EnumCase{EditorShortcut::zoomToFit, "zoomToFit"},
      EnumCase{EditorShortcut::deleteSelection, "deleteSelection"},
      EnumCase{EditorShortcut::nudge, "nudge"},
      EnumCase{EditorShortcut::applyCrop, "applyCrop"},
      EnumCase{EditorShortcut::copyText, "copyText"},
      EnumCase{EditorShortcut::chooseTool, "chooseTool"}};
};

std::string_view title(EditorShortcut shortcut);
// The keys as shown; the tool letters are built from the tools.
std::string keys(EditorShortcut shortcut);
// The first nine are menu commands; the rest act on the canvas.
constexpr bool isCommand(EditorShortcut shortcut) { return shortcut <= EditorShortcut::zoomToFit; }

}  // namespace pictrove
