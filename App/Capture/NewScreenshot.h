#pragma once
#include <optional>
#include <string>

#include <QImage>

#include "Core/AI/RecognizedPage.h"
#include "Core/Base/Date.h"
#include "Core/SendToAgent/CaptureContext.h"
#include "Core/Settings/CaptureMode.h"

namespace pictrove {

// A screenshot on its way to its file: the image as delivered and the facts
// its name is made from.
struct NewScreenshot {
  QImage image;
  double scale = 1;
  CaptureMode mode = CaptureMode::area;
  std::optional<std::string> appName;
  Date date;

  // Set when it waited for a smart name: what the naming learnt, and the
  // front window noted when it was taken, since a later capture notes its own
  // before this one has a file.
  bool waitedForName = false;
  std::optional<std::string> smartName;
  std::optional<RecognizedPage> page;
  std::optional<CaptureContext> context;
};

}  // namespace pictrove
