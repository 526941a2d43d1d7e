/*
 * Defines the kind filter, its stored texts, its titles and the test that decides whether a
 * capture's kind is admitted.
 */
#pragma once
#include <string_view>

#include "Core/Settings/CaptureKind.h"
#include "Core/Base/EnumTable.h"

namespace pictrove {

// The History window's kind filter.
enum class HistoryFilter { all, screenshots, recordings };

template <>
struct EnumTraits<HistoryFilter> {
  static constexpr std::array cases{EnumCase{HistoryFilter::all, "all"},
                                    EnumCase{HistoryFilter::screenshots, "screenshots"},
                                    EnumCase{HistoryFilter::recordings, "recordings"}};
};

constexpr std::string_view title(HistoryFilter filter) {
  switch (filter) {
    case HistoryFilter::all: return "All";
    case HistoryFilter::screenshots: return "Screenshots";
    case HistoryFilter::recordings: return "Recordings";
  }
  // Reached only by a value outside the enumerators, which gets an empty title here and admits
  // nothing in `includes`.
  return {};
}

// `all` answers without looking at the kind, while the other two each admit exactly one.
constexpr bool includes(HistoryFilter filter, CaptureKind kind) {
  switch (filter) {
    case HistoryFilter::all: return true;
    case HistoryFilter::screenshots: return kind == CaptureKind::screenshot;
    case HistoryFilter::recordings: return kind == CaptureKind::recording;
  }
  return false;
}

}  // namespace pictrove
