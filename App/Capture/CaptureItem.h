#pragma once
#include <filesystem>
#include <optional>

#include <QImage>

#include "Core/Settings/CaptureKind.h"
#include "Core/Base/Date.h"
#include "Core/Base/Geometry.h"
#include "Core/History/HistoryEntry.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

// A capture in flight: where its file is now and what it shows.
struct CaptureItem {
  Uuid id;
  std::filesystem::path url;
  CaptureKind kind = CaptureKind::screenshot;
  bool isSaved = false;  // the file lies in the save folder
  Size pixelSize;
  double scale = 1;
  std::optional<QImage> thumbnail;

  // Reads the file's size now; `bytes` is absent when it cannot be read.
  HistoryEntry historyEntry(Date now) const;

  // The same capture at the same place; size, scale and thumbnail don't count.
  friend bool operator==(const CaptureItem& a, const CaptureItem& b) {
    return a.id == b.id && a.url == b.url && a.isSaved == b.isSaved;
  }
};

}  // namespace pictrove
