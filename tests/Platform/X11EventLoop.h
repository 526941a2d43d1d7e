#pragma once
// The Qt event loop the X11 backends' socket notifiers need, for tests
// without a GUI application.
#include <chrono>
#include <functional>
#include <thread>

#include <QCoreApplication>

namespace pictrove::x11test {

inline void ensureApplication() {
  static int argc = 1;
  static char name[] = "PictroveX11Tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) static QCoreApplication application(argc, argv);
}

inline bool processEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace pictrove::x11test
