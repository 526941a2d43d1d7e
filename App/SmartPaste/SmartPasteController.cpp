/*
 * Offers a copied screenshot as a Markdown image link with the text read from it, and pastes such
 * a link on request. extend() remembers the copied file and starts reading ahead into recognized_;
 * copiedMarkdown() uses whatever has arrived when it is asked. pasteAsMarkdown() picks a file,
 * waits for its text in textOf(), and paste() puts the link on the clipboard before the paste keys
 * are sent. Answers may come back late, so callbacks check alive_ or are tied to the object.
 */
#include "App/SmartPaste/SmartPasteController.h"

#include <QPointer>
#include <QTimer>

#include "App/AI/CapturePageReader.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppState.h"
#include "Core/AI/AIRouter.h"
#include "Core/Agents/AgentEdits.h"
#include "Core/Capture/SmartPaste.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/Keyboard.h"

namespace pictrove {

namespace {

// The error_code form doesn't throw: a path that can't be checked counts as missing.
bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

bool isScreenshotFile(const std::filesystem::path& file) {
  return AgentEdits::kind(file.string()) == CaptureKind::screenshot;
}

}  // namespace

SmartPasteController::SmartPasteController(AppState& state, HistoryService& history, ClipboardWriter& clipboard,
                                         Keyboard& keyboard, AgentToast& toast, Hooks hooks)
    : state_(state),
      history_(history),
      clipboard_(clipboard),
      keyboard_(keyboard),
      toast_(toast),
      hooks_(std::move(hooks)) {}

// Defined here, where CapturePageReader is complete, as reader_ needs that to delete it.
SmartPasteController::~SmartPasteController() = default;

CapturePageReader& SmartPasteController::reader() {
  if (!reader_) reader_ = hooks_.makePageReader();
  return *reader_;
}

bool SmartPasteController::canReadText() const {
  // Text is read on this computer, so the reader is always there.
  ProviderAvailabilityMap availability{{AIProviderID::vision, ProviderAvailability::available()}};
  return AIRouter::canRun(AIFeature::copyText, state_.preferences().ai, availability);
}

std::function<std::string()> SmartPasteController::extend(const CaptureItem& item) {
  // The clipboard always gets PNG from the copy, so only Markdown is added here.
  std::vector<std::string> added = SmartPaste::addedTypes({std::string(SmartPaste::pngType)},
                                                          item.kind == CaptureKind::screenshot,
                                                          state_.preferences().smartPaste);
  // The last copy is forgotten before the early return, so a copy that gets no Markdown doesn't
  // leave an older screenshot as the source.
  copiedURL_.reset();
  copiedOnClipboard_ = false;
  if (added.empty()) return nullptr;
  copiedURL_ = item.url;
  copiedOnClipboard_ = true;
  // Texts of other files go; one already read for this file stays and saves a new reading.
  std::erase_if(recognized_, [&](const auto& entry) { return entry.first != item.url; });
  readText(item.url);
  // The returned function may be called after the controller is gone; it then gives an empty
  // string.
  QPointer<SmartPasteController> self(this);
  return [self] { return self ? self->copiedMarkdown() : std::string(); };
}

std::string SmartPasteController::copiedMarkdown() const {
  if (!copiedURL_) return {};
  std::optional<std::string> text;
  if (auto it = recognized_.find(*copiedURL_); it != recognized_.end()) text = it->second;
  return SmartPaste::markdown(*copiedURL_, SmartPaste::altText(text, *copiedURL_), true);
}

void SmartPasteController::readText(const std::filesystem::path& file) {
  if (!canReadText() || recognized_.count(file)) return;
  std::weak_ptr<int> alive = alive_;
  reader().read(file, [this, alive, file](PageReading reading) {
    // A failed reading leaves no entry, so a later call may try again.
    if (alive.expired() || reading.outcome != PageReading::Outcome::read) return;
    recognized_[file] = reading.page.text();
  });
}

// Calls then at once when there is nothing to read or the text is known, else later, and once at
// most. If the controller goes first, then isn't called at all.
void SmartPasteController::textOf(const std::filesystem::path& file,
                                  std::function<void(std::optional<std::string>)> then) {
  if (!canReadText() || !isScreenshotFile(file)) return then(std::nullopt);
  if (auto it = recognized_.find(file); it != recognized_.end()) return then(it->second);
  // Whichever comes first: the text, or three seconds.
  auto done = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(then));
  std::weak_ptr<int> alive = alive_;
  // The timer and the reader share done, and each empties it before calling, so the later one
  // finds nothing to call.
  QTimer::singleShot(3000, this, [done] {
    if (auto answer = std::exchange(*done, nullptr)) answer(std::nullopt);
  });
  reader().read(file, [alive, done](PageReading reading) {
    if (alive.expired()) return;
    auto answer = std::exchange(*done, nullptr);
    if (!answer) return;
    if (reading.outcome == PageReading::Outcome::read) answer(reading.page.text());
    else answer(std::nullopt);
  });
}

void SmartPasteController::pasteAsMarkdown() {
  std::optional<std::filesystem::path> newest;
  if (!history_.history().entries.empty()) newest = history_.history().entries.front().existingURL(fileExists);
  // The clipboard counts as holding the screenshot only if our last copy was one and nothing has
  // replaced it since.
  bool unchanged = copiedOnClipboard_ && clipboard_.holdsLastCopy();
  std::optional<std::filesystem::path> file = SmartPaste::source(copiedURL_, unchanged, newest);
  if (!file) {
    hooks_.beep();
    toast_.show(QString::fromUtf8(SmartPaste::nothingNote.data(), qsizetype(SmartPaste::nothingNote.size())),
                QStringLiteral("text.below.photo"), 3.5);
    return;
  }
  std::weak_ptr<int> alive = alive_;
  textOf(*file, [this, alive, file = *file](std::optional<std::string> text) {
    if (!alive.expired()) paste(file, text);
  });
}

void SmartPasteController::paste(const std::filesystem::path& file, const std::optional<std::string>& text) {
  std::string link = SmartPaste::markdown(file, SmartPaste::altText(text, file), isScreenshotFile(file));
  clipboard_.copyMarkdown(link);
  // The clipboard now holds the link, so the next Paste as Markdown must not take it for the
  // copied screenshot.
  copiedOnClipboard_ = false;
  if (keyboard_.canPostKeys()) {
    pasteWhenReleased(33);
    return;
  }
  toast_.show(QString::fromUtf8(SmartPaste::copiedNote.data(), qsizetype(SmartPaste::copiedNote.size())),
              QStringLiteral("doc.on.clipboard"), 3.5);
}

// Looks again every 30 ms while a key is held. From 33 that is at most 33 waits, about 990 ms in
// all, and then the paste is sent even if keys are still down.
void SmartPasteController::pasteWhenReleased(int checksLeft) {
  // The shortcut's own key counts too: until it is up, the desktop's grab
  // for the shortcut takes the keys typed, and the paste goes nowhere.
  if (checksLeft > 0 && (!keyboard_.heldModifiers().isEmpty() || keyboard_.otherKeyDown())) {
    QTimer::singleShot(30, this, [this, checksLeft] { pasteWhenReleased(checksLeft - 1); });
    return;
  }
  keyboard_.postPaste();
}

}  // namespace pictrove
