#pragma once
#include "Core/Base/EnumTable.h"

namespace pictrove {

// Everything an editor window does for its keys, its toolbar and the command
// palette; the window controller carries each one out.
enum class EditorCommand {
  undo,
  redo,
  copy,
  save,
  saveAs,
  zoomIn,
  zoomOut,
  zoomToFit,
  close,
  focusCanvas,
  pin,
  copyAndClose,
  commandPalette
};

template <>
struct EnumTraits<EditorCommand> {
  static constexpr std::array cases{
      EnumCase{EditorCommand::undo, "undo"},           EnumCase{EditorCommand::redo, "redo"},
      EnumCase{EditorCommand::copy, "copy"},           EnumCase{EditorCommand::save, "save"},
      EnumCase{EditorCommand::saveAs, "saveAs"},       EnumCase{EditorCommand::zoomIn, "zoomIn"},
      EnumCase{EditorCommand::zoomOut, "zoomOut"},     EnumCase{EditorCommand::zoomToFit, "zoomToFit"},
      EnumCase{EditorCommand::close, "close"},         EnumCase{EditorCommand::focusCanvas, "focusCanvas"},
      EnumCase{EditorCommand::pin, "pin"},             EnumCase{EditorCommand::copyAndClose, "copyAndClose"},
      EnumCase{EditorCommand::commandPalette, "commandPalette"}};
};

}  // namespace pictrove
