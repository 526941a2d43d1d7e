/*
 * Puts a redacted copy in place of a screenshot wherever it is about to leave the app or be saved,
 * while automatic redaction can run. Sharing and saving both go through fileToShare, which gets
 * the copy from shares_; on failure it hands over no file instead of the original. The editor's
 * search for sensitive regions is separate and returns annotation items, not a file.
 */
#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include "App/AI/AIController.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppState.h"
#include "Core/Base/AtomicFile.h"
#include "Background/Background.h"

namespace pictrove {

namespace {

// Recordings, and screenshots while redaction is off or can't run, go out as they are.
bool redacts(const AIController& ai, const CaptureItem& item) {
  return item.kind == CaptureKind::screenshot && ai.canRun(AIFeature::autoRedact);
}

}  // namespace

void AIController::refuseShare(Work work, const std::string& sentence, const QString& notice) {
  reportProblem(work, sentence);
  hooks_.beep();
  toast_.show(notice, QStringLiteral("eye.slash"), 3.5);
}

void AIController::refuseDrag(const std::string& problem) {
  load();
  refuseShare(Work::redaction, problem, tr("The sensitive info couldn't be hidden, so nothing was dropped."));
}

// Asks for the copy ahead of time, with the same file, scale and quality fileToShare will use. The
// outcome is ignored here, so a failure is reported only when the file is really wanted.
void AIController::prepareShare(const CaptureItem& item) {
  load();
  if (!redacts(*this, item)) return;
  shares_->outcome(item.url, item.scale, state_.preferences().imageQuality, this, [](const ShareOutcome&) {});
}

// Without redaction `then` runs before this returns, so callers can't count on it coming later. It
// receives nothing when redaction failed, and the person has been told by then.
void AIController::fileToShare(const CaptureItem& item,
                               std::function<void(std::optional<std::filesystem::path>)> then) {
  load();
  if (!redacts(*this, item)) return then(item.url);
  shares_->outcome(item.url, item.scale, state_.preferences().imageQuality, this,
                   [this, then = std::move(then)](const ShareOutcome& outcome) {
                     if (outcome.kind == ShareOutcome::Kind::failed) {
                       // Nothing unredacted leaves instead.
                       refuseShare(Work::redaction, outcome.problem,
                                   tr("The sensitive info couldn't be hidden, so the screenshot wasn't shared."));
                       return then(std::nullopt);
                     }
                     workSucceeded(Work::redaction);
                     then(outcome.file);
                   });
}

void AIController::redactBeforeSaving(const CaptureItem& item, std::function<void(bool saved)> then) {
  load();
  // True means saving may go ahead, so a capture that needs no redaction or is already saved gets
  // it at once.
  if (!redacts(*this, item) || item.isSaved) return then(true);
  const std::filesystem::path own = item.url;
  // Overwrites the capture's own file with the redacted copy. A failure to make that copy was
  // reported by fileToShare, so false is passed on without a second notice.
  fileToShare(item, [this, own, then = std::move(then)](std::optional<std::filesystem::path> file) {
    if (!file) return then(false);
    // The outcome can name the capture itself, which leaves nothing to write back.
    if (*file == own) return then(true);
    QFile copy(QString::fromStdString(file->string()));
    std::error_code error;
    if (!copy.open(QIODevice::ReadOnly)) error = std::make_error_code(std::errc::io_error);
    else {
      const QByteArray bytes = copy.readAll();
      // The capture keeps its own permissions.
      const auto mode = unsigned(std::filesystem::status(own, error).permissions()) & 0777u;
      if (!error) error = AtomicFile::write(own, std::string_view(bytes.constData(), std::size_t(bytes.size())), mode);
    }
    if (error) {
      // Reported under its own kind of work: workSucceeded clears a problem of the same kind only,
      // so a later successful share doesn't wipe out a failed save.
      refuseShare(Work::redactionBeforeSaving, "Couldn't hide sensitive info before saving: " + error.message(),
                  tr("The sensitive info couldn't be hidden, so the screenshot wasn't saved."));
      return then(false);
    }
    workSucceeded(Work::redactionBeforeSaving);
    then(true);
  });
}

void AIController::redactionItems(const QImage& image, double scale,
                                  std::function<void(std::vector<AnnotationItem>)> done) {
  load();
  Background::run(
      Background::pool(), this, [find = findRegions, image, scale] { return find(image, scale); },
      [this, done = std::move(done)](auto found) {
        // A failed search gives the same empty list as an image with nothing to hide; only the
        // reported problem tells them apart.
        if (auto* error = std::get_if<RecognitionError>(&found)) {
          reportProblem(Work::regionSearch, "Couldn't look for sensitive info: " + std::string(message(*error)));
          return done({});
        }
        workSucceeded(Work::regionSearch);
        done(std::get<std::vector<AnnotationItem>>(found));
      });
}

}  // namespace pictrove
