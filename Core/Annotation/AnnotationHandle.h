/*
 * Names the grips by which a mark can be resized and relates them to one another. The traits table
 * pairs each grip with a string, rectHandles fixes the order in which a rect's grips are listed,
 * and opposite and isCorner tell resizing code what stays fixed.
 */
#pragma once
#include <array>

#include "Core/Base/EnumTable.h"

namespace pictrove {

// The grips of a selected mark: eight around a rect, two at an arrow's ends.
enum class AnnotationHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left, start, end };

// A grip added to the enum needs an entry here too, as well as a case in opposite.
template <>
struct EnumTraits<AnnotationHandle> {
  static constexpr std::array cases{
      EnumCase{AnnotationHandle::topLeft, "topLeft"},
      EnumCase{AnnotationHandle::top, "top"},
      EnumCase{AnnotationHandle::topRight, "topRight"},
      EnumCase{AnnotationHandle::right, "right"},
      EnumCase{AnnotationHandle::bottomRight, "bottomRight"},
      EnumCase{AnnotationHandle::bottom, "bottom"},
      EnumCase{AnnotationHandle::bottomLeft, "bottomLeft"},
      EnumCase{AnnotationHandle::left, "left"},
      EnumCase{AnnotationHandle::start, "start"},
      EnumCase{AnnotationHandle::end, "end"}};
};

// The handles of a rectangle-like mark, in order.
constexpr std::array<AnnotationHandle, 8> rectHandles{
    AnnotationHandle::topLeft,     AnnotationHandle::top,    AnnotationHandle::topRight,   AnnotationHandle::right,
    AnnotationHandle::bottomRight, AnnotationHandle::bottom, AnnotationHandle::bottomLeft, AnnotationHandle::left};

// Applying this twice gives back the same handle. Corner resizing uses it to find the anchor:
// dragging topLeft holds bottomRight still.
constexpr AnnotationHandle opposite(AnnotationHandle handle) {
  switch (handle) {
    case AnnotationHandle::topLeft: return AnnotationHandle::bottomRight;
    case AnnotationHandle::top: return AnnotationHandle::bottom;
    case AnnotationHandle::topRight: return AnnotationHandle::bottomLeft;
    case AnnotationHandle::right: return AnnotationHandle::left;
    case AnnotationHandle::bottomRight: return AnnotationHandle::topLeft;
    case AnnotationHandle::bottom: return AnnotationHandle::top;
    case AnnotationHandle::bottomLeft: return AnnotationHandle::topRight;
    case AnnotationHandle::left: return AnnotationHandle::right;
    case AnnotationHandle::start: return AnnotationHandle::end;
    case AnnotationHandle::end: return AnnotationHandle::start;
  }
  // Reached only for a value outside the named handles, which is returned unchanged.
  return handle;
}

// Edge handles change one side of a rect and corners change two, so resizing branches on this.
constexpr bool isCorner(AnnotationHandle handle) {
  return handle == AnnotationHandle::topLeft || handle == AnnotationHandle::topRight ||
         handle == AnnotationHandle::bottomRight || handle == AnnotationHandle::bottomLeft;
}

}  // namespace pictrove
