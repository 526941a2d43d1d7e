#pragma once
// The handle of one running request: its elements (each the whole answer so
// far) and its end arrive in order on the main thread. Cancelling it, or
// dropping it, stops the work.
#include <optional>
#include <string>

#include <QObject>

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

  // For the facade: hands over one element or the end. Nothing after the end.
  void deliver(const std::string& element);
  void finish(std::optional<AIFailure> failure);

 Q_SIGNALS:
  void element(const QString& text);
  void finished();

 private:
  CancellationPtr cancellation_;
  std::string answer_;
  std::optional<AIFailure> failure_;
  bool finished_ = false;
};

}  // namespace sibra
