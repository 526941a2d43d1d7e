#include "Platform/Wayland/PipeWireFrameSource.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include <QGuiApplication>
#include <QScreen>

#include "Platform/Wayland/PipeWireStream.h"
#include "Platform/Wayland/ScreenCastSession.h"

namespace pictrove {

struct PipeWireFrameSource::Shared {
  std::mutex mutex;
  bool stopping = false;
  Sink sink;
  Stopped stopped;
  std::atomic<bool> toldStopped{false};
  std::unique_ptr<PipeWireStream> stream;
  // Opens the stream: PipeWire reads its settings and loads its modules from
  // disk as it starts, which the GUI thread doesn't wait for. Joined by stop().
  std::thread opener;
  ScreenCastSession* session = nullptr;  // on the GUI thread; deleted later by stop()

  // From the GUI thread or the stream's, whichever comes first.
  void end(const std::string& reason) {
    if (!toldStopped.exchange(true)) stopped(reason);
  }
};

std::optional<std::string> PipeWireFrameSource::start(const Request& request, Sink sink, Stopped stopped) {
  stop();
  std::vector<Output> outputs;
  for (QScreen* screen : QGuiApplication::screens())
    outputs.push_back({screen->name().toStdString(), screen->geometry(), screen->devicePixelRatio()});
  const QRect area(request.x, request.y, request.width, request.height);
  std::optional<std::size_t> output = OutputLayout::holding(outputs, area);
  if (area.isEmpty() || !output) return "That area isn't on the screen.";

  auto shared = std::make_shared<Shared>();
  shared->sink = std::move(sink);
  shared->stopped = std::move(stopped);
  shared->session = new ScreenCastSession(settings_, outputs, *output, request.showsCursor);
  shared_ = shared;

  std::weak_ptr<Shared> weak = shared;
  PipeWireStream::Setup setup{-1, 0, outputs[*output], area.intersected(outputs[*output].geometry), request.frameRate};
  auto ready = [weak, setup](ScreenCastSession::Shared share) mutable {
    std::shared_ptr<Shared> s = weak.lock();
    if (!s) {
      ::close(share.fd);
      return;
    }
    std::lock_guard lock(s->mutex);
    if (s->stopping || s->opener.joinable()) {
      ::close(share.fd);
      return;
    }
    setup.fd = share.fd;
    setup.node = share.node;
    auto open = [weak, setup, sink = s->sink] {
      auto opened = PipeWireStream::open(setup, sink, [weak](const std::string& reason) {
        // On the stream's thread, which stop() joins before the shared state goes.
        if (auto alive = weak.lock()) alive->end(reason);
      });
      // stop() joins this thread before it lets the shared state go.
      std::shared_ptr<Shared> s = weak.lock();
      if (!s) return;
      std::lock_guard lock(s->mutex);
      // A stream opened too late goes as this thread ends, which stop() waits for.
      if (s->stopping) return;
      if (auto* reason = std::get_if<std::string>(&opened)) s->end(*reason);
      else s->stream = std::move(std::get<std::unique_ptr<PipeWireStream>>(opened));
    };
    try {
      s->opener = std::thread(std::move(open));
    } catch (const std::system_error&) {
      ::close(share.fd);
      s->end("The screen stream's thread couldn't be started.");
    }
  };
  auto ended = [weak](const std::string& reason) {
    std::shared_ptr<Shared> s = weak.lock();
    if (!s) return;
    std::lock_guard lock(s->mutex);
    if (!s->stopping) s->end(reason);
  };
  shared->session->open(std::move(ready), std::move(ended));
  return std::nullopt;
}

void PipeWireFrameSource::stop() {
  std::shared_ptr<Shared> shared = std::move(shared_);
  if (!shared) return;
  std::unique_ptr<PipeWireStream> stream;
  std::thread opener;
  ScreenCastSession* session = nullptr;
  {
    std::lock_guard lock(shared->mutex);
    shared->stopping = true;
    stream = std::move(shared->stream);
    opener = std::move(shared->opener);
    session = std::exchange(shared->session, nullptr);
  }
  // Waits for the opening and the stream's thread, so nothing is called
  // once this returns.
  if (opener.joinable()) opener.join();
  stream.reset();
  // The portal's session is closed on the GUI thread it lives on.
  if (session != nullptr) session->deleteLater();
}

}  // namespace pictrove
