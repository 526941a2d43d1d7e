/*
 * Passes the cards' AI requests to the AI controller and narrows its answers to whether the card
 * may go on. Where a callback is given, it runs only on success, so a caller must not count on it.
 * A drag is served in two ways: dragFile() waits for the redacted copy first, while dragData()
 * puts that off until the drop asks. Asking AI and copying a transcript go through the action
 * runner instead.
 */
#include "App/AI/QuickAccessAI.h"

#include <QUrl>

#include "App/AI/AIController.h"
#include "App/Palette/PaletteTarget.h"
#include "App/Shell/AppState.h"

namespace pictrove {

bool QuickAccessAI::canRun(AIFeature feature) const { return ai_.canRun(feature); }

bool QuickAccessAI::canAsk() const { return ai_.sibraAI().isOn(); }

void QuickAccessAI::prepareShare(const CaptureItem& item) { ai_.prepareShare(item); }

void QuickAccessAI::fileToShare(const CaptureItem& item, std::function<void(std::filesystem::path)> then) {
  ai_.fileToShare(item, [then = std::move(then)](std::optional<std::filesystem::path> file) {
    if (file) then(*file);
  });
}

void QuickAccessAI::redactBeforeSaving(const CaptureItem& item, std::function<void()> then) {
  ai_.redactBeforeSaving(item, [then = std::move(then)](bool saved) {
    if (saved) then();
  });
}

std::optional<std::filesystem::path> QuickAccessAI::dragFile(const CaptureItem& item) {
  if (item.kind != CaptureKind::screenshot || !canRun(AIFeature::autoRedact)) return std::nullopt;
  return ai_.shares().wait(item.url, item.scale, state_.preferences().imageQuality).file;
}

QMimeData* QuickAccessAI::dragData(const CaptureItem& item) {
  if (item.kind != CaptureKind::screenshot || !canRun(AIFeature::autoRedact)) return nullptr;
  // The caller takes ownership, as QDrag does of the data it is given.
  return new SharedCopyMimeData(ai_, state_, item);
}

void QuickAccessAI::copyText(const std::filesystem::path& file) { ai_.copyText(file); }

void QuickAccessAI::translate(const std::filesystem::path& file) { ai_.translate(file); }

void QuickAccessAI::askAI(const std::filesystem::path& file) { runOnFile(ActionID("askAI"), file); }

void QuickAccessAI::copyTranscript(const std::filesystem::path& file) { runOnFile(ActionID("copyTranscript"), file); }

void QuickAccessAI::runOnFile(const ActionID& id, const std::filesystem::path& file) {
  // Only the path and kind are filled in; an action run this way finds the other fields at their
  // defaults. The kind follows from the action, not from the file.
  HistoryEntry entry;
  entry.path = file.string();
  entry.kind = id == ActionID("copyTranscript") ? CaptureKind::recording : CaptureKind::screenshot;
  PaletteTarget target;
  target.kind = PaletteTarget::Kind::entry;
  target.entry = entry;
  hooks_.runAction(id, target);
}

SharedCopyMimeData::SharedCopyMimeData(AIController& ai, const AppState& state, CaptureItem item)
    : ai_(ai), state_(state), item_(std::move(item)) {}

// The file list is the one format offered, so a drop target can't ask for image data and get
// around the redacted copy.
QStringList SharedCopyMimeData::formats() const { return {QStringLiteral("text/uri-list")}; }

bool SharedCopyMimeData::hasFormat(const QString& mimeType) const {
  return mimeType == QLatin1String("text/uri-list");
}

QVariant SharedCopyMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType != QLatin1String("text/uri-list")) return {};
  // file_ has three states: unset before the first request, holding nothing after a failure, or
  // holding the path. Drop targets may ask repeatedly, and keeping the failure means that it is
  // reported only once.
  if (!file_) {
    // Asked during the drop: the copy is made, or waited for, now.
    ShareOutcome outcome = ai_.shares().wait(item_.url, item_.scale, state_.preferences().imageQuality);
    if (outcome.kind == ShareOutcome::Kind::failed) {
      file_.emplace(std::nullopt);
      AIController* ai = &ai_;
      // Queued, so that the refusal is shown after this call has returned to the drop. The lambda
      // takes the controller and not `this`, since the drag's data may be gone by then.
      QMetaObject::invokeMethod(
          ai, [ai, outcome] { ai->refuseDrag(outcome.problem); }, Qt::QueuedConnection);
    } else {
      file_.emplace(outcome.file);
    }
  }
  if (!*file_) return {};
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString((*file_)->string()));
  // As bytes, a text/uri-list ends each address with CR LF; otherwise Qt expects a list of QUrl
  // values.
  if (type.id() == QMetaType::QByteArray) return url.toEncoded() + "\r\n";
  return QVariantList{url};
}

}  // namespace pictrove
