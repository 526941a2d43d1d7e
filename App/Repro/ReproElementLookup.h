#pragma once
// Names the element under each logged click off the GUI thread. Unlike the
// element picker's reader, every request is answered in turn: a double click
// is two lookups, and neither may be dropped.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QObject>

#include "Core/Base/Geometry.h"
#include "Core/Repro/ReproElement.h"

namespace pictrove {

class AccessibilityElements;

class ReproElementLookup final {
 public:
  using Make = std::function<std::unique_ptr<AccessibilityElements>()>;
  using Done = std::function<void(ReproElement)>;

  // `make` runs on the lookup thread, which starts with the first request.
  explicit ReproElementLookup(Make make);
  ~ReproElementLookup();
  ReproElementLookup(const ReproElementLookup&) = delete;
  ReproElementLookup& operator=(const ReproElementLookup&) = delete;

  // The element of process `pid` at `point` (screen points); `done` runs on
  // the GUI thread unless `context` is gone by then.
  void lookUp(Point point, std::int32_t pid, QObject* context, Done done);

 private:
  struct Request {
    Point point;
    std::int32_t pid = 0;
    Done done;
  };
  void loop();

  Make make_;
  QObject postbox_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> waiting_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace pictrove
