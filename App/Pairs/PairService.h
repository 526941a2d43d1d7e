#pragma once
// Before-and-after pairs from the capture history: the last two screenshots
// or two picked ones, shown in a pair window that saves, copies and shows the
// pair.
#include <filesystem>
#include <functional>
#include <optional>

#include "App/Shell/AppPaths.h"
#include "Core/Agents/AgentCaptureLabel.h"
#include "Core/Base/Date.h"
#include "Core/History/HistoryEntry.h"

namespace pictrove {

class AgentToast;
class AppState;
class ClipboardWriter;
class HistoryService;

class PairService {
 public:
  // What lies beyond pairs; each must be set.
  struct Hooks {
    std::function<Date()> now;
    // A capture's before or after label.
    std::function<std::optional<AgentCaptureLabel>(const HistoryEntry&)> label;
    // Shows a file in its folder.
    std::function<void(const std::filesystem::path&)> reveal;
  };

  // The settings in `state` switch pairs on and choose the save folder; a
  // saved pair is remembered in `history`.
  PairService(AppState& state, AppPaths paths, HistoryService& history, ClipboardWriter& clipboard, AgentToast& toast,
              Hooks hooks);

  void pairLastBeforeAndAfter();
  void showPair(const HistoryEntry& before, const HistoryEntry& after);
  // Two captures in either order: their labels, else their dates, say which
  // is before.
  void pair(const HistoryEntry& first, const HistoryEntry& second);

  // What a pair window's session works with.
  AppState& state() { return state_; }
  const AppPaths& paths() const { return paths_; }
  HistoryService& history() { return history_; }
  ClipboardWriter& clipboard() { return clipboard_; }
  const Hooks& hooks() const { return hooks_; }

 private:
  AppState& state_;
  AppPaths paths_;
  HistoryService& history_;
  ClipboardWriter& clipboard_;
  AgentToast& toast_;
  Hooks hooks_;
};

}  // namespace pictrove
