#pragma once
// The last area the person picked, so Capture Same Area can take it again
// after the displays were rearranged, unplugged or changed resolution.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Core/Base/DefaultsStore.h"
#include "Core/Capture/DisplayArea.h"
#include "Core/Capture/DisplayInfo.h"
#include "Core/Base/Json.h"

namespace pictrove {

struct RememberedArea {
  static constexpr std::string_view defaultsKey = "lastArea.v1";

  std::uint32_t displayID = 0;
  // The display's frame size in points when the area was picked.
  Size displaySize;
  // Display-local points of that display.
  Rect rect;

  RememberedArea() = default;
  RememberedArea(std::uint32_t displayID, Size displaySize, Rect rect)
      : displayID(displayID), displaySize(displaySize), rect(rect) {}
  RememberedArea(const DisplayInfo& display, Rect rect)
      : displayID(display.id), displaySize{display.frame.width(), display.frame.height()}, rect(rect) {}

  // The display to capture and the area on it in whole points, or none when
  // the area cannot be placed on any current display. `fallback` is the
  // display under the pointer, used when the remembered display is gone.
  std::optional<DisplayArea> resolve(const std::vector<DisplayInfo>& displays,
                                  const std::optional<DisplayInfo>& fallback) const;

  // Nothing stored, or anything that does not decode, reads as nothing.
  static std::optional<RememberedArea> load(const DefaultsStore& store);
  void save(DefaultsStore& store) const;

  // {"displayID": 2, "displaySize": [w, h], "rect": [[x, y], [w, h]]}; every key required.
  Json toJson() const;
  static std::optional<RememberedArea> fromJson(const Json& v);

  friend bool operator==(const RememberedArea&, const RememberedArea&) = default;
};

}  // namespace pictrove
