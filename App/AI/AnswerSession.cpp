/*
 * Follows one request at a time and publishes its answer, problem and busy state, with a signal
 * only when a value really changes. begin() hands out a run number that read(), ended() and fail()
 * check, so late results of a stopped or replaced request don't touch the newer state.
 */
#include "App/AI/AnswerSession.h"

namespace pictrove {

AnswerSession::~AnswerSession() {
  // Nobody listens any more; the request's clean-up still runs.
  blockSignals(true);
  stop();
}

AnswerSession::Run AnswerSession::begin() {
  setBusy(true);
  setAnswer(std::nullopt);
  setProblem(std::nullopt);
  return ++run_;
}

void AnswerSession::read(Run run, std::unique_ptr<sibra::AIStream> stream, std::function<void()> cleanUp) {
  // The run ended before its stream came, so the stream is cancelled and its clean-up run here;
  // stop() never had them.
  if (!isCurrent(run)) {
    stream->cancel();
    if (cleanUp) cleanUp();
    return;
  }
  sibra::AIStream* s = stream.get();
  stream_ = std::move(stream);
  cleanUp_ = std::move(cleanUp);
  connect(s, &sibra::AIStream::element, this, [this, run](const QString& text) {
    if (isCurrent(run)) setAnswer(text.toStdString());
  });
  connect(s, &sibra::AIStream::finished, this, [this, run, s] {
    std::optional<sibra::AIFailure> failure = s->failure();
    // Held until the stream's own signal has returned.
    if (stream_.get() == s) stream_.release()->deleteLater();
    // Emptied before the call, so a later stop() can't run the clean-up again.
    if (auto cleanUp = std::exchange(cleanUp_, {})) cleanUp();
    ended(run, failure);
  });
}

void AnswerSession::ended(Run run, const std::optional<sibra::AIFailure>& failure) {
  if (!isCurrent(run)) return;
  // A cancellation ends the run without a problem sentence.
  if (failure && !std::holds_alternative<sibra::Cancelled>(*failure)) setProblem(sibra::describe(*failure));
  setBusy(false);
}

void AnswerSession::fail(Run run, const std::string& sentence) {
  if (!isCurrent(run)) return;
  setProblem(sentence);
  setBusy(false);
}

void AnswerSession::stop() {
  // Forgotten first, so the cancellation's end changes nothing here.
  ++run_;
  // Both are taken out before setBusy() signals: an observer that starts a new request there won't
  // have it cancelled below.
  std::unique_ptr<sibra::AIStream> stream = std::move(stream_);
  std::function<void()> cleanUp = std::exchange(cleanUp_, {});
  setBusy(false);
  if (stream) {
    disconnect(stream.get(), nullptr, this, nullptr);
    stream->cancel();
  }
  if (cleanUp) cleanUp();
}

void AnswerSession::setAnswer(std::optional<std::string> answer) {
  if (answer_ == answer) return;
  answer_ = std::move(answer);
  Q_EMIT answerChanged();
}

void AnswerSession::setProblem(std::optional<std::string> problem) {
  if (problem_ == problem) return;
  problem_ = std::move(problem);
  Q_EMIT problemChanged();
}

void AnswerSession::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT busyChanged();
}

}  // namespace pictrove
