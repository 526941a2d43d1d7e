#pragma once
#include <string>
#include <string_view>
#include <utility>

#include "Core/QuickAccess/CardWay.h"
#include "Core/Settings/AfterCaptureAction.h"
#include "Core/Settings/CaptureKind.h"

namespace pictrove {

struct CapturePreferences;

// The concrete steps for a new capture.
struct AfterCapturePlan {
  bool saveToFolder = false;
  bool copy = false;
  bool showQuickAccess = false;
  bool openEditor = false;

  friend bool operator==(const AfterCapturePlan&, const AfterCapturePlan&) = default;
};

namespace AfterCaptureRouting {

// The chosen action; a recording never opens the editor, so a stored
// openEditor routes as Quick Access.
AfterCaptureAction action(CaptureKind kind, const CapturePreferences& preferences);

AfterCapturePlan plan(CaptureKind kind, const CapturePreferences& preferences);

// The actions for a record written before the choices existed: (screenshot, recording).
std::pair<AfterCaptureAction, AfterCaptureAction> migrated(bool showQuickAccess, bool copyToClipboard);

// The sentence the settings window shows under a choice; `folderName` is the
// save folder's last path component, `cards` how this desktop shows Quick
// Access. English source text.
std::string example(CaptureKind kind, const CapturePreferences& preferences, std::string_view folderName,
                    CardWay cards = CardWay::corner);

}  // namespace AfterCaptureRouting
}  // namespace pictrove
