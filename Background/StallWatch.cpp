#include "Background/StallWatch.h"

#include <cstdlib>
#include <fstream>

#include <QCoreApplication>
#include <QMetaEnum>

#include "Background/Background.h"

namespace pictrove::Background {

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds period{20};
}  // namespace

StallWatch::StallWatch(std::filesystem::path file) : file_(std::move(file)), started_(Clock::now()), last_(started_) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(period);
  connect(&timer_, &QTimer::timeout, this, &StallWatch::tick);
  timer_.start();
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  // Counted from the loop's first turn, which handles this before what was
  // posted later: what ran before it is the start, with no window of ours
  // up to stand still.
  QCoreApplication::postEvent(this, new QEvent(QEvent::User));
}

bool StallWatch::event(QEvent* event) {
  if (event->type() != QEvent::User) return QObject::event(event);
  turning_ = true;
  last_ = Clock::now();
  return true;
}

bool StallWatch::eventFilter(QObject* receiver, QEvent* event) {
  if (receiver == &timer_) return false;
  Seen& seen = seen_[next_++ % seen_.size()];
  seen.at = Clock::now();
  seen.className = receiver->metaObject()->className();
  seen.objectName = receiver->objectName();
  seen.type = event->type();
  return false;
}

std::string StallWatch::culprit(Clock::time_point since, Clock::time_point now) const {
  // The events begun in the gap, in order, and what each one's handling
  // held up until the next began (or until now, for the last).
  std::vector<const Seen*> inGap;
  for (std::size_t i = 0; i < seen_.size(); ++i) {
    const Seen& seen = seen_[(next_ + i) % seen_.size()];
    if (seen.className != nullptr && seen.at >= since && seen.at <= now) inGap.push_back(&seen);
  }
  const Seen* longest = nullptr;
  Clock::duration held{};
  for (std::size_t i = 0; i < inGap.size(); ++i) {
    Clock::duration d = (i + 1 < inGap.size() ? inGap[i + 1]->at : now) - inGap[i]->at;
    if (d > held) held = d, longest = inGap[i];
  }
  if (longest == nullptr) return {};
  std::string what = longest->className;
  if (!longest->objectName.isEmpty()) what += " \"" + longest->objectName.toStdString() + "\"";
  const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(longest->type);
  what += " ";
  what += type != nullptr ? type : std::to_string(int(longest->type));
  return what + " (" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(held).count()) + " ms)";
}

std::optional<std::filesystem::path> StallWatch::fileFromEnvironment() {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

void StallWatch::tick() {
  const auto now = Clock::now();
  const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_);
  last_ = now;
  // Read at each tick, so that it is the gap's.
  std::optional<SlowestAnswer> answer = slowestAnswer();
  if (!turning_) return;
  if (gap <= limit) return;
  const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(now - gap - started_);
  std::string in = culprit(now - gap, now);
  if (answer && answer->took.count() > 0 && !in.empty())
    in += ", the longest answer " + answer->then + " (" + std::to_string(answer->took.count()) + " ms)";
  std::ofstream(file_, std::ios::app) << "stall " << gap.count() << " ms at " << at.count() / 1000.0 << " s"
                                      << (in.empty() ? std::string(" before any event") : " in " + in) << "\n";
}

}  // namespace pictrove::Background
