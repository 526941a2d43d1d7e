#pragma once
// What the Ask AI and Explain This Error windows share: one streamed answer
// at a time, read on the GUI thread, with the failure sentence of the last
// request. Each request has a number; a stopped one may still report its end
// late, and only its clean-up runs then, so it never changes the next one.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "SibraKit/SibraAI/AIStream.h"

namespace pictrove {

class AnswerSession : public QObject {
  Q_OBJECT

 public:
  ~AnswerSession() override;

  // The answer so far; none until the first part of an answer arrives.
  const std::optional<std::string>& answer() const { return answer_; }
  // The failure sentence of the last request; a cancellation leaves none.
  const std::optional<std::string>& problem() const { return problem_; }
  // A request runs.
  bool isBusy() const { return busy_; }

  // Cancels the running request; the answer so far stays.
  void stop();

 Q_SIGNALS:
  void answerChanged();
  void problemChanged();
  void busyChanged();

 protected:
  using Run = std::uint64_t;

  // Starts a request: busy, no answer, no problem, in that order.
  Run begin();
  // Whether `run` is the request still running.
  bool isCurrent(Run run) const { return busy_ && run == run_; }
  // Reads `stream` for `run`. `cleanUp` runs once when it ends, however it
  // ends, also after a stop or when the session goes.
  void read(Run run, std::unique_ptr<sibra::AIStream> stream, std::function<void()> cleanUp = {});
  // Ends `run` with a failure sentence, when it is still the current one.
  void fail(Run run, const std::string& sentence);

 private:
  void setAnswer(std::optional<std::string> answer);
  void setProblem(std::optional<std::string> problem);
  void setBusy(bool busy);
  void ended(Run run, const std::optional<sibra::AIFailure>& failure);

  std::optional<std::string> answer_;
  std::optional<std::string> problem_;
  bool busy_ = false;
  Run run_ = 0;
  std::unique_ptr<sibra::AIStream> stream_;
  std::function<void()> cleanUp_;
};

}  // namespace pictrove
