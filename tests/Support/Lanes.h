#pragma once
// Waiting in tests for what runs off the GUI thread, serving the GUI
// thread's events meanwhile (without QTest, which the benchmarks don't link).
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>

#include "Background/Background.h"

namespace pictrove {

// Serves events until `done` holds; false when `limit` passed first.
inline bool serveEventsUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QDeadlineTimer deadline(limit);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Waits until the work given to these lanes so far has ended and its
// answers have come back.
inline bool settleLanes(std::initializer_list<std::string> lanes,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QObject owner;
  std::size_t done = 0;
  for (const std::string& lane : lanes) Background::run(Background::lane(lane), &owner, [] {}, [&done] { ++done; });
  return serveEventsUntil([&] { return done == lanes.size(); }, limit);
}

}  // namespace pictrove
