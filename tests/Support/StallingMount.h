#pragma once
// A file system that stops answering writes when told, as a hung network
// share or a dead USB disk does: stalling_disk.py, a FUSE server over a
// backing folder, mounted for the test. Mounting needs root and /dev/fuse;
// where it can't, `mounted()` is false and the test skips.
#include <sys/mount.h>

#include <filesystem>
#include <string>

#include <QProcess>
#include <QProcessEnvironment>

#include "tests/Support/TemporaryFolder.h"

namespace pictrove {

class StallingMount {
 public:
  StallingMount() {
    std::filesystem::create_directories(backing());
    std::filesystem::create_directories(path());
    std::filesystem::create_directories(folder_.path() / "home");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString((folder_.path() / "home").string());
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
      env.insert(name, home);
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start("python3", {QStringLiteral(PICTROVE_TESTS_SOURCE "/Support/stalling_disk.py"),
                              QString::fromStdString(backing().string()), QString::fromStdString(path().string())});
    const QByteArray first = readLine(10000);
    mounted_ = first == "mounted";
    why_ = first.isEmpty() ? "the FUSE server didn't start" : first.toStdString();
  }
  ~StallingMount() {
    release();
    server_.closeWriteChannel();
    ::umount2(path().c_str(), MNT_DETACH);
    if (!server_.waitForFinished(3000)) {
      server_.kill();
      server_.waitForFinished();
    }
  }
  StallingMount(const StallingMount&) = delete;
  StallingMount& operator=(const StallingMount&) = delete;

  bool mounted() const { return mounted_; }
  std::string why() const { return "can't mount a FUSE file system here (" + why_ + "); needs root and /dev/fuse"; }
  // Where it is mounted, and the folder that holds what it was given.
  std::filesystem::path path() const { return folder_.path() / "disk"; }
  std::filesystem::path backing() const { return folder_.path() / "backing"; }

  // Writes from now on wait unanswered.
  void stall() { command("stall\n"); }
  // Whether a write waits on it, within `ms`.
  bool waitForAWrite(int ms) { return readLine(ms) == "held"; }
  void release() {
    if (server_.state() == QProcess::Running) command("release\n");
  }

 private:
  void command(const char* line) {
    server_.write(line);
    server_.waitForBytesWritten(1000);
  }
  QByteArray readLine(int ms) {
    if (!server_.canReadLine()) server_.waitForReadyRead(ms);
    while (!server_.canReadLine() && server_.waitForReadyRead(ms)) {}
    return server_.readLine().trimmed();
  }

  TemporaryFolder folder_;
  QProcess server_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace pictrove
