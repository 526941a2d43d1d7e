#pragma once
// Heavy work (text recognition, face search) for an agent request: it runs on
// a worker while the main thread goes on serving events, so windows redraw
// and the agent link answers "busy" meanwhile; the request carries on, on the
// main thread, with the result.
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThreadPool>

namespace pictrove {

template <class Work>
auto offMainThread(Work work) -> decltype(work()) {
  using Result = decltype(work());
  struct State {
    std::optional<Result> result;
    std::exception_ptr error;
    std::atomic<bool> done = false;
    QPointer<QEventLoop> loop;  // touched on the main thread only
  };
  auto state = std::make_shared<State>();
  QEventLoop loop;
  state->loop = &loop;
  // The work only reads what the caller holds, and the caller waits here.
  QThreadPool::globalInstance()->start([state, &work] {
    try {
      state->result.emplace(work());
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [state] { if (state->loop) state->loop->quit(); }, Qt::QueuedConnection);
  });
  // A loop ended early (the application quitting) waits again: the work
  // must finish before what it reads goes away.
  while (!state->done) loop.exec();
  state->loop = nullptr;
  if (state->error) std::rethrow_exception(state->error);
  return std::move(*state->result);
}

}  // namespace pictrove
