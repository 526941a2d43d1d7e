/*
 * Ties each editor tool to a case name, a display title and a shortcut letter, and declares the
 * reverse lookup from a typed letter to its tool.
 */
#pragma once
#include <optional>
#include <string_view>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The eight tools of the image editor.
enum class AnnotationTool { select, arrow, rectangle, text, highlight, redact, counter, crop };

// Rows follow the order of the enum. A new tool needs a row here and a case in both switches
// below.
template <>
struct EnumTraits<AnnotationTool> {
  static constexpr std::array cases{
      EnumCase{AnnotationTool::select, "select"},       EnumCase{AnnotationTool::arrow, "arrow"},
      EnumCase{AnnotationTool::rectangle, "rectangle"}, EnumCase{AnnotationTool::text, "text"},
      EnumCase{AnnotationTool::highlight, "highlight"}, EnumCase{AnnotationTool::redact, "redact"},
      EnumCase{AnnotationTool::counter, "counter"},     EnumCase{AnnotationTool::crop, "crop"}};
};

constexpr std::string_view title(AnnotationTool tool) {
  switch (tool) {
    case AnnotationTool::select: return "Select";
    case AnnotationTool::arrow: return "Arrow";
    case AnnotationTool::rectangle: return "Rectangle";
    case AnnotationTool::text: return "Text";
    case AnnotationTool::highlight: return "Highlight";
    // Shown as Blur, unlike its case name; its letter 'b' fits this title.
    case AnnotationTool::redact: return "Blur";
    case AnnotationTool::counter: return "Counter";
    case AnnotationTool::crop: return "Crop";
  }
  return {};
}

// The letter key that picks the tool.
constexpr char shortcut(AnnotationTool tool) {
  // Letters must be lowercase ASCII: toolForShortcut compares them with lowercased input, and the
  // shortcut help capitalises them by arithmetic. They must also differ, since the lookup returns
  // the first match; crop holds 'c', and counter answers to 'n'.
  switch (tool) {
    case AnnotationTool::select: return 'v';
    case AnnotationTool::arrow: return 'a';
    case AnnotationTool::rectangle: return 'r';
    case AnnotationTool::text: return 't';
    case AnnotationTool::highlight: return 'h';
    case AnnotationTool::redact: return 'b';
    case AnnotationTool::counter: return 'n';
    case AnnotationTool::crop: return 'c';
  }
  return 0;
}

// The tool for a typed character (one user-perceived character, UTF-8), in
// either letter case.
std::optional<AnnotationTool> toolForShortcut(std::string_view character);

}  // namespace pictrove
