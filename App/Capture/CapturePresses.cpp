/*
 * Queues capture presses so that one flow starts at a time, and gathers those refused into one
 * notice. press either queues or refuses; next drains the queue from a zero timer, and each change
 * of isPicking wakes it again. starting_ covers the gap between scheduling a flow and isPicking
 * turning true. Refusals collect in untold_ until nothing runs or waits.
 */
#include "App/Capture/CapturePresses.h"

#include <algorithm>

#include <QTimer>

#include "App/Shell/AppState.h"

namespace pictrove {

namespace {

QString pressTitle(HotkeyAction action) {
  // A press that didn't start a recording can't have stopped one.
  if (action == HotkeyAction::recordScreen) return QObject::tr("Record Screen");
  const std::string_view text = title(action);
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// "A", "A and B", "A, B and C".
QString listed(const std::vector<HotkeyAction>& actions) {
  QStringList names;
  for (HotkeyAction action : actions) names << pressTitle(action);
  // One name comes back as it is, and none gives an empty string, so takeLast below has at least
  // two to work with.
  if (names.size() < 2) return names.join(QString());
  const QString last = names.takeLast();
  return QObject::tr("%1 and %2").arg(names.join(QStringLiteral(", ")), last);
}

}  // namespace

CapturePresses::CapturePresses(Uses uses) : uses_(std::move(uses)) {
  connect(&uses_.state, &AppState::isPickingChanged, this, [this] {
    // next comes first: if a press still waits it sets starting_, which holds the notice back
    // until that one has had its turn.
    next();
    tellWhenDone();
  });
}

void CapturePresses::press(HotkeyAction action, std::function<void()> start) {
  const bool underWay = uses_.state.isPicking() || starting_ || !waiting_.empty();
  // Checked before the queue's length, so a press during a pick is never queued. Otherwise eight
  // may wait, and a ninth is refused.
  if (underWay && uses_.personAtPick()) return notStarted(action, Why::personPicking);
  if (underWay && waiting_.size() >= mostWaiting) return notStarted(action, Why::tooMany);
  waiting_.push_back({action, std::move(start), Clock::now()});
  if (!underWay) next();
}

void CapturePresses::refusedWhilePicking(HotkeyAction action) { notStarted(action, Why::personPicking); }

void CapturePresses::next() {
  if (starting_ || uses_.state.isPicking() || waiting_.empty()) return;
  starting_ = true;
  // Flows start after the caller returns, as each press's would.
  QTimer::singleShot(0, this, [this] {
    // A flow that sets isPicking ends the loop; the presses left wait for the next
    // isPickingChanged.
    while (!waiting_.empty() && !uses_.state.isPicking()) {
      Waiting press = std::move(waiting_.front());
      // Taken off the queue before its flow runs, since the flow may itself add presses.
      waiting_.pop_front();
      if (Clock::now() - press.since > longestWait) {
        // Nothing is told yet, as starting_ is still true; the call after the loop does that.
        notStarted(press.action, Why::tooLong);
        continue;
      }
      // A flow the gate turns away (screen access missing, which says so)
      // leaves the way open to the next.
      press.start();
    }
    starting_ = false;
    tellWhenDone();
  });
}

void CapturePresses::notStarted(HotkeyAction action, Why why) {
  std::vector<HotkeyAction>& actions = untold_[why];
  // An action is listed once for each reason, however often it was pressed.
  if (std::find(actions.begin(), actions.end(), action) == actions.end()) actions.push_back(action);
  tellWhenDone();
}

void CapturePresses::tellWhenDone() {
  if (untold_.empty() || starting_ || uses_.state.isPicking() || !waiting_.empty()) return;
  QStringList sentences;
  // The map is ordered by Why, so the sentences come in the order of the enum.
  for (const auto& [why, actions] : untold_) {
    const QString names = listed(actions);
    const bool several = actions.size() > 1;
    switch (why) {
      case Why::personPicking:
        sentences << (several ? tr("%1 didn't start: they were pressed while a capture waited for you.")
                              : tr("%1 didn't start: it was pressed while a capture waited for you."))
                         .arg(names);
        break;
      case Why::tooMany:
        sentences << tr("%1 didn't start: %2 captures were already waiting.").arg(names).arg(mostWaiting);
        break;
      case Why::tooLong:
        sentences << (several ? tr("%1 didn't start: the capture before them took too long.")
                              : tr("%1 didn't start: the capture before it took too long."))
                         .arg(names);
        break;
    }
  }
  // Emptied before telling, so a call that comes back here has nothing to repeat.
  untold_.clear();
  uses_.tell(sentences.join(QLatin1Char(' ')));
}

}  // namespace pictrove
