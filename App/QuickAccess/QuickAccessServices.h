#pragma once
// The features a Quick Access card hands its optional actions to. Each is
// built on its own; until one is set here its buttons stay hidden and the
// card runs without it.
#include <filesystem>
#include <functional>
#include <optional>

#include <QImage>

class QMimeData;

#include "App/Capture/CaptureItem.h"
#include "Core/AI/AIFeature.h"
#include "Core/Recording/GIFPreset.h"
#include "Core/Base/Uuid.h"

namespace pictrove {

class NotchHUDController;

// Text recognition, translation, captions, questions and the redacted copies
// of screenshots.
class CaptureAI {
 public:
  virtual ~CaptureAI() = default;
  virtual bool canRun(AIFeature feature) const = 0;
  // An AI engine is chosen, so questions can be asked.
  virtual bool canAsk() const = 0;
  // Starts preparing the redacted copy that Copy, drags and Send find ready.
  virtual void prepareShare(const CaptureItem& item) = 0;
  // The file to share: the redacted copy when one can be made, else the capture's own.
  virtual void fileToShare(const CaptureItem& item, std::function<void(std::filesystem::path)> then) = 0;
  // Hides the sensitive parts in the capture's own file.
  virtual void redactBeforeSaving(const CaptureItem& item, std::function<void()> then) = 0;
  // The redacted copy to drag, when redaction can run.
  virtual std::optional<std::filesystem::path> dragFile(const CaptureItem& item) = 0;
  // The data of a drag that makes the file when the drop asks for it; none:
  // `dragFile` decides.
  virtual QMimeData* dragData(const CaptureItem&) { return nullptr; }
  virtual void copyText(const std::filesystem::path& file) = 0;
  virtual void translate(const std::filesystem::path& file) = 0;
  virtual void askAI(const std::filesystem::path& file) = 0;
  virtual void copyTranscript(const std::filesystem::path& file) = 0;
};

// Pinned captures: a screenshot floating above every window.
class CapturePins {
 public:
  virtual ~CapturePins() = default;
  virtual void pin(const QImage& image, double scale, const std::string& title) = 0;
};

// Send to an agent destination (none: the default one).
class AgentSending {
 public:
  virtual ~AgentSending() = default;
  virtual void send(const std::filesystem::path& file, double scale, const std::filesystem::path& contextOf,
                    bool redacting, const std::optional<Uuid>& destination) = 0;
};

// What a recording card does with its file.
class RecordingTools {
 public:
  virtual ~RecordingTools() = default;
  virtual void saveGIF(const std::filesystem::path& file, GIFPreset preset) = 0;
  virtual void exportRecording(const std::filesystem::path& file) = 0;
  virtual void trim(const std::filesystem::path& file) = 0;
  virtual bool hasReproSteps(const std::filesystem::path& file) const = 0;
  virtual void showReproSteps(const std::filesystem::path& file) = 0;
};

// The beautify window.
class BeautifyOpener {
 public:
  virtual ~BeautifyOpener() = default;
  virtual void show(const QImage& image, double scale, const std::string& baseName) = 0;
};

struct QuickAccessServices {
  CaptureAI* ai = nullptr;
  CapturePins* pins = nullptr;
  AgentSending* agents = nullptr;
  RecordingTools* recordings = nullptr;
  BeautifyOpener* beautify = nullptr;
  std::function<void()> showHistory;
  // Compress to Size on the card's capture.
  std::function<void(const CaptureItem&)> compress;
  // The command palette acts on the hovered card while this says true.
  std::function<void(bool anyHovered)> hoverChanged;
  // The notch, which a new card on its display flies out of.
  NotchHUDController* notch = nullptr;
};

}  // namespace pictrove
