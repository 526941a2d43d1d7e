/*
 * Runs a callback at once, then again from a single-shot timer until it answers true or the
 * attempts run out; start() begins the count afresh.
 */
#include "App/Shell/Retrying.h"

#include <utility>

namespace pictrove {

namespace {
constexpr int retryMilliseconds = 25;
}  // namespace

Retrying::Retrying(int attempts, std::function<bool()> attempt) : attempts_(attempts), attempt_(std::move(attempt)) {
  timer_.setInterval(retryMilliseconds);
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { once(); });
}

void Retrying::start() {
  timer_.stop();
  made_ = 0;
  once();
}

void Retrying::once() {
  if (attempt_()) return;
  // With attempts_ at 3, a callback that keeps failing runs three times.
  if (++made_ < attempts_) timer_.start();
}

}  // namespace pictrove
