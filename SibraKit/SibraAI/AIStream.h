#pragma once
// The handle of one running request: its elements (each the whole answer so
// far) and its end arrive in order on the main thread. Cancelling it, or
// dropping it, stops the work. The work hands its pieces over through the
// stream's feed; elements come at most every few tens of milliseconds, and
// an answer past the feed's cap ends with its beginning and tooLong.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "SibraKit/SibraAI/AnswerFeed.h"
#include "SibraKit/SibraAI/Cancellation.h"
#include "SibraKit/SibraAI/SibraAIError.h"

namespace sibra {

class AIStream final : public QObject {
  Q_OBJECT

 public:
  explicit AIStream(CancellationPtr cancellation);
  ~AIStream() override;

  // Stops the work and ends the stream with the cancellation.
  void cancel();

  bool isFinished() const { return finished_; }
  // The last element, empty before the first.
  const std::string& answer() const { return answer_; }
  // Set once the stream ended with a failure.
  const std::optional<AIFailure>& failure() const { return failure_; }

  // For the facade: where the work adds pieces, and the call that takes them
  // on the main thread when the feed asks for it. Nothing after the end.
  const std::shared_ptr<AnswerFeed>& feed() const { return feed_; }
  void take();
  void finish(std::optional<AIFailure> failure);

  // The least time between two elements.
  static constexpr std::chrono::milliseconds elementInterval{40};

 Q_SIGNALS:
  void element(const QString& text);
  void finished();

 private:
  void takeNow();

  CancellationPtr cancellation_;
  std::shared_ptr<AnswerFeed> feed_ = std::make_shared<AnswerFeed>();
  std::string answer_;
  std::optional<AIFailure> failure_;
  bool finished_ = false;
  bool takePending_ = false;
  std::chrono::steady_clock::time_point lastElement_{};
};

}  // namespace sibra
