// The screen stream against a PipeWire daemon of the test's own, in private
// folders, as the portal hands Pictrove a connection to the session's.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Platform/Wayland/PipeWire/PipeWireStream.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Returns a connected descriptor that the caller owns, or -1. A socket whose connect fails is
// closed here, so the polling loop below can try again and again without leaking one each time.
int connectTo(const fs::path& socketPath) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Bounded by sun_path and always NUL-terminated; a path too long for it is cut, and the connect
  // then fails.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// PipeWire going away under a recording ends it with what brings PipeWire
// back, not with the words for a desktop that stopped sharing.
TEST(PipeWireStream, APipeWireThatStopsSaysHowToStartItAgain) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const fs::path root = scratch.path().toStdString();
  // Starts empty rather than as a copy of the test's own environment, so the daemon gets PATH and
  // the private folders below but nothing that leads to the session's PipeWire.
  QProcessEnvironment environment;
  environment.insert("PATH", qEnvironmentVariable("PATH"));
  for (const char* folder : {"home", "run", "config", "data", "state", "cache"}) fs::create_directories(root / folder);
  ::chmod((root / "run").c_str(), 0700);
  environment.insert("HOME", QString::fromStdString((root / "home").string()));
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((root / "run").string()));
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
  environment.insert("XDG_DATA_HOME", QString::fromStdString((root / "data").string()));
  environment.insert("XDG_STATE_HOME", QString::fromStdString((root / "state").string()));
  environment.insert("XDG_CACHE_HOME", QString::fromStdString((root / "cache").string()));
  // No session bus: the daemon's portal and realtime modules go without.
  environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  QProcess daemon;
  daemon.setProcessEnvironment(environment);
  daemon.start("pipewire", {});
  ASSERT_TRUE(daemon.waitForStarted(10000)) << "pipewire didn't start";

  const fs::path socketPath = root / "run" / "pipewire-0";
  int fd = -1;
  // The socket file can exist before the daemon listens on it, so a refused connect counts as not
  // yet and is tried again every 50 ms until the 15 seconds are up.
  for (auto until = std::chrono::steady_clock::now() + 15s; fd < 0 && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(50ms);
    if (fs::exists(socketPath)) fd = connectTo(socketPath);
  }
  ASSERT_GE(fd, 0) << "no PipeWire socket";

  // The test waits below without running an event loop, so the ending has to come from another
  // thread: lock guards reason, and told wakes the wait. All three are declared before the stream,
  // so they outlive the callback that refers to them.
  std::mutex lock;
  std::condition_variable told;
  std::optional<std::string> reason;
  PipeWireStream::Setup setup;
  setup.fd = fd;
  setup.output = Output{"Virtual-1", QRect(0, 0, 320, 200), 1};
  setup.area = QRect(0, 0, 320, 200);
  auto opened = PipeWireStream::open(
      setup, [](const FrameSource::Frame&) {},
      [&](const std::string& why) {
        std::lock_guard held(lock);
        // The first reason stays, so a later one can't replace what the checks at the end read.
        if (!reason) reason = why;
        told.notify_all();
      });
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PipeWireStream>>(opened)) << std::get<std::string>(opened);

  // Gives a stream that fails by itself time to say so; otherwise its ending could pass for the
  // one the kill brings.
  std::this_thread::sleep_for(300ms);
  {
    std::lock_guard held(lock);
    ASSERT_FALSE(reason) << "ended before PipeWire stopped: " << *reason;
  }
  // On Linux this is SIGKILL: the daemon gets no chance to shut down in order.
  daemon.kill();
  daemon.waitForFinished(10000);
  std::unique_lock held(lock);
  // The predicate is checked before sleeping, so a reason set between the kill and this wait isn't
  // missed.
  ASSERT_TRUE(told.wait_for(held, 8s, [&] { return reason.has_value(); })) << "the stream never said it ended";
  EXPECT_EQ(*reason, PipeWireStream::pipeWireStopped);
  EXPECT_NE(reason->find("systemctl --user start pipewire"), std::string::npos);
}

}  // namespace
}  // namespace pictrove
