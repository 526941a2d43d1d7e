#pragma once
// The AI controller as Quick Access sees it. A redacted copy that can't be
// made stops the copy, drag, send or save instead of handing out the capture
// unredacted.
#include <functional>

#include <QMimeData>

#include "Core/Actions/ActionID.h"

#include "App/QuickAccess/QuickAccessServices.h"

namespace pictrove {

class AIController;
class AppState;
struct PaletteTarget;

class QuickAccessAI final : public CaptureAI {
 public:
  // What lies beyond the cards; each must be set.
  struct Hooks {
    // Runs an action on its subject through the action runner.
    std::function<void(const ActionID&, const PaletteTarget&)> runAction;
  };

  // `state` gives the settings' image quality for shared copies.
  QuickAccessAI(const AppState& state, AIController& ai, Hooks hooks)
      : state_(state), ai_(ai), hooks_(std::move(hooks)) {}

  bool canRun(AIFeature feature) const override;
  bool canAsk() const override;
  void prepareShare(const CaptureItem& item) override;
  void fileToShare(const CaptureItem& item, std::function<void(std::filesystem::path)> then) override;
  void redactBeforeSaving(const CaptureItem& item, std::function<void()> then) override;
  std::optional<std::filesystem::path> dragFile(const CaptureItem& item) override;
  QMimeData* dragData(const CaptureItem& item) override;
  void copyText(const std::filesystem::path& file) override;
  void translate(const std::filesystem::path& file) override;
  void askAI(const std::filesystem::path& file) override;
  void copyTranscript(const std::filesystem::path& file) override;

 private:
  void runOnFile(const ActionID& id, const std::filesystem::path& file);

  const AppState& state_;
  AIController& ai_;
  Hooks hooks_;
};

// A drag's data that makes the redacted copy only when the drop asks for it.
class SharedCopyMimeData final : public QMimeData {
  Q_OBJECT

 public:
  SharedCopyMimeData(AIController& ai, const AppState& state, CaptureItem item);
  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  AIController& ai_;
  const AppState& state_;
  CaptureItem item_;
  mutable std::optional<std::optional<std::filesystem::path>> file_;
};

}  // namespace pictrove
