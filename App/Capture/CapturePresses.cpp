#include "App/Capture/CapturePresses.h"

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

}  // namespace

CapturePresses::CapturePresses(Uses uses) : uses_(std::move(uses)) {
  connect(&uses_.state, &AppState::isPickingChanged, this, [this] { next(); });
}

void CapturePresses::press(HotkeyAction action, std::function<void()> start) {
  const bool underWay = uses_.state.isPicking() || starting_ || !waiting_.empty();
  if (underWay && uses_.personAtPick())
    return tellNotStarted(action, tr("finish or cancel the capture on the screen first."));
  if (underWay && waiting_.size() >= mostWaiting)
    return tellNotStarted(action, tr("%1 captures already wait their turn.").arg(mostWaiting));
  waiting_.push_back({action, std::move(start), Clock::now()});
  if (!underWay) next();
}

void CapturePresses::next() {
  if (starting_ || uses_.state.isPicking() || waiting_.empty()) return;
  starting_ = true;
  // Flows start after the caller returns, as each press's would.
  QTimer::singleShot(0, this, [this] {
    while (!waiting_.empty() && !uses_.state.isPicking()) {
      Waiting press = std::move(waiting_.front());
      waiting_.pop_front();
      if (Clock::now() - press.since > longestWait) {
        tellNotStarted(press.action, tr("the capture before it took too long."));
        continue;
      }
      // A flow the gate turns away (screen access missing, which says so)
      // leaves the way open to the next.
      press.start();
    }
    starting_ = false;
  });
}

void CapturePresses::tellNotStarted(HotkeyAction action, const QString& why) {
  uses_.tell(tr("%1 didn't start: %2").arg(pressTitle(action), why));
}

}  // namespace pictrove
