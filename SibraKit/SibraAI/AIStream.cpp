#include "SibraKit/SibraAI/AIStream.h"

#include <QTimer>

namespace sibra {

AIStream::AIStream(CancellationPtr cancellation) : cancellation_(std::move(cancellation)) {}

AIStream::~AIStream() { cancellation_->cancel(); }

void AIStream::cancel() {
  cancellation_->cancel();
  finish(AIFailure(Cancelled{}));
}

void AIStream::take() {
  if (finished_ || takePending_) return;
  const auto since = std::chrono::steady_clock::now() - lastElement_;
  if (since >= elementInterval) return takeNow();
  // What comes meanwhile waits in the feed and goes with it.
  takePending_ = true;
  QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(elementInterval - since), this, [this] {
    takePending_ = false;
    takeNow();
  });
}

void AIStream::takeNow() {
  if (finished_) return;
  std::string piece = feed_->take();
  if (piece.empty()) return;
  answer_ += piece;
  lastElement_ = std::chrono::steady_clock::now();
  Q_EMIT element(QString::fromStdString(answer_));
}

void AIStream::finish(std::optional<AIFailure> failure) {
  if (finished_) return;
  takeNow();
  // The feed stopped the work when the answer reached its cap: whatever the
  // work said after that, the answer is its beginning.
  if (feed_->full()) failure = AIFailure(SibraAIError::of(SibraAIError::Kind::tooLong));
  finished_ = true;
  failure_ = std::move(failure);
  Q_EMIT finished();
}

}  // namespace sibra
