#include "SibraKit/SibraAI/AIStream.h"

namespace sibra {

AIStream::AIStream(CancellationPtr cancellation) : cancellation_(std::move(cancellation)) {}

AIStream::~AIStream() { cancellation_->cancel(); }

void AIStream::cancel() {
  cancellation_->cancel();
  finish(AIFailure(Cancelled{}));
}

void AIStream::deliver(const std::string& element) {
  if (finished_) return;
  answer_ = element;
  Q_EMIT this->element(QString::fromStdString(element));
}

void AIStream::finish(std::optional<AIFailure> failure) {
  if (finished_) return;
  finished_ = true;
  failure_ = std::move(failure);
  Q_EMIT finished();
}

}  // namespace sibra
