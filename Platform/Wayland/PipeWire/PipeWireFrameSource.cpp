#include "Platform/Wayland/PipeWire/PipeWireFrameSource.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "Platform/Wayland/PipeWire/PipeWireDaemon.h"
#include "Platform/Wayland/PipeWire/PipeWireStream.h"
#include "Platform/Wayland/Portals/ScreenCastSession.h"

namespace pictrove {

struct PipeWireFrameSource::Shared : std::enable_shared_from_this<Shared> {
  Request request;
  std::mutex mutex;  // guards what follows, up to `receiver`
  bool stopping = false;
  std::unique_ptr<PipeWireStream> stream;
  // Open the stream, and ask whether PipeWire answers at all: PipeWire reads
  // its settings and loads its modules from disk as it starts, which the GUI
  // thread doesn't wait for. Joined by stop().
  std::thread opener, probe;
  ScreenCastSession* session = nullptr;  // on the GUI thread; deleted later by stop()

  // Who takes the pictures and the stop: until start() nobody, and pictures
  // are dropped while the stop waits for it.
  std::mutex receiver;
  Sink sink;
  Stopped stopped;
  Answered answered;  // the share's, until it is told
  std::optional<std::string> endedWith;
  bool pictured = false;
  std::atomic<bool> toldStopped{false};

  // On the stream's thread. The sink is called outside the lock: it may wait
  // for a busy disk, and end() from the GUI thread takes the lock.
  void picture(const Frame& frame) {
    Answered ask;
    Sink to;
    {
      std::lock_guard lock(receiver);
      to = sink;
      if (!pictured) {
        pictured = true;
        ask = std::exchange(answered, nullptr);
      }
    }
    if (to) to(frame);
    // The share is answered once it really brings pictures.
    if (ask) tell(std::move(ask), std::nullopt);
  }

  // From the GUI thread or a thread of ours, whichever comes first.
  void end(const std::string& reason) {
    if (toldStopped.exchange(true)) return;
    Stopped stop;
    Answered ask;
    {
      std::lock_guard lock(receiver);
      if (stopped) stop = stopped;
      else endedWith = reason;
      ask = std::exchange(answered, nullptr);
    }
    if (stop) stop(reason);
    if (ask) tell(std::move(ask), reason);
  }

  // The share's answer, on the GUI thread, unless the source stopped meanwhile.
  void tell(Answered ask, std::optional<std::string> refusal) {
    std::weak_ptr<Shared> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, ask = std::move(ask), refusal] {
          std::shared_ptr<Shared> s = weak.lock();
          if (!s) return;
          {
            std::lock_guard lock(s->mutex);
            if (s->stopping) return;
          }
          ask(refusal);
        },
        Qt::QueuedConnection);
  }
};

void PipeWireFrameSource::share(const Request& request, Answered answered) {
  stop();
  auto shared = std::make_shared<Shared>();
  shared->answered = answered;
  if (auto why = ask(request, shared)) answered(why);
}

std::optional<std::string> PipeWireFrameSource::start(const Request& request, Sink sink, Stopped stopped) {
  if (std::shared_ptr<Shared> s = shared_; s && s->request == request) {
    // Shared ahead: its pictures go to the recording from now on.
    std::optional<std::string> ended;
    {
      std::lock_guard lock(s->receiver);
      s->answered = nullptr;
      ended = s->endedWith;
      if (!ended) {
        s->sink = std::move(sink);
        s->stopped = std::move(stopped);
      }
    }
    if (ended) stop();
    return ended;
  }
  stop();
  auto shared = std::make_shared<Shared>();
  shared->sink = std::move(sink);
  shared->stopped = std::move(stopped);
  return ask(request, shared);
}

std::optional<std::string> PipeWireFrameSource::ask(const Request& request, std::shared_ptr<Shared> shared) {
  std::vector<Output> outputs;
  for (QScreen* screen : QGuiApplication::screens())
    outputs.push_back({screen->name().toStdString(), screen->geometry(), screen->devicePixelRatio()});
  const QRect area(request.x, request.y, request.width, request.height);
  std::optional<std::size_t> output = OutputLayout::holding(outputs, area);
  if (area.isEmpty() || !output) return "That area isn't on the screen.";

  shared->request = request;
  shared->session = new ScreenCastSession(settings_, outputs, *output, request.showsCursor);
  shared_ = shared;

  std::weak_ptr<Shared> weak = shared;
  try {
    // Without PipeWire the desktop never answers the share: say so instead.
    shared->probe = std::thread([weak] {
      std::optional<std::string> why = PipeWireDaemon::unreachable();
      std::shared_ptr<Shared> s = weak.lock();
      if (!why || !s) return;
      std::lock_guard lock(s->mutex);
      if (!s->stopping) s->end(*why);
    });
  } catch (const std::system_error&) {
    // Only the quick answer is lost: the share goes on.
  }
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
    auto open = [weak, setup] {
      // On the stream's thread, which stop() joins before the shared state goes.
      auto opened = PipeWireStream::open(
          setup,
          [weak](const Frame& frame) {
            if (auto alive = weak.lock()) alive->picture(frame);
          },
          [weak](const std::string& reason) {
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
  std::thread opener, probe;
  ScreenCastSession* session = nullptr;
  {
    std::lock_guard lock(shared->mutex);
    shared->stopping = true;
    stream = std::move(shared->stream);
    opener = std::move(shared->opener);
    probe = std::move(shared->probe);
    session = std::exchange(shared->session, nullptr);
  }
  // Waits for the opening, the probe and the stream's thread, so nothing is
  // called once this returns.
  if (opener.joinable()) opener.join();
  if (probe.joinable()) probe.join();
  stream.reset();
  // The portal's session is closed on the GUI thread it lives on.
  if (session != nullptr) session->deleteLater();
}

}  // namespace pictrove
