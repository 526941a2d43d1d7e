/*
 * Starts dbus-daemon and gnome-keyring-daemon as child processes in a temporary folder and runs
 * command-line tools against them. The constructor writes the bus configuration, waits for the
 * address the bus prints, hands it to this process and to later children, and then starts the
 * keyring. Children are started with their input and output redirected to files, so a program's
 * output can be read back without pipes. Starting and stopping the keyring both poll the bus until
 * the service's name has appeared or gone, or the tries run out.
 */
#pragma once
// A private session bus (no service activation, so nothing starts by itself)
// with gnome-keyring's Secret Service on it, unlocked with a test password.
// One per test process: GLib keeps its session-bus connection for the
// process's life, so the bus outlives every test that uses it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/TemporaryFolder.h"

namespace sibra::test {

class KeyringSession {
 public:
  static KeyringSession& shared() {
    static KeyringSession session;
    return session;
  }

  // False when the bus never printed an address, and also when the keyring never claimed its name,
  // because startKeyring then stops it and leaves keyring_ at -1.
  bool ready() const { return !address_.empty() && keyring_ > 0; }
  const std::filesystem::path& root() const { return folder_.path(); }

  // Runs a program on the bus with the session's private home; its output.
  std::string run(const std::vector<std::string>& words, const std::string& input = {}, int* status = nullptr) {
    // Every run reuses these two files, the polling in waitForOwner included, so two runs must not
    // overlap.
    const auto in = folder_.path() / "in", out = folder_.path() / "out";
    std::ofstream(in, std::ios::binary) << input;
    pid_t pid = spawn(words, in, out);
    // If nothing was spawned, raw stays -1, which doesn't count as a normal exit, so the status
    // reads -1 just as for a program killed by a signal.
    int raw = -1;
    if (pid > 0) ::waitpid(pid, &raw, 0);
    if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream read(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(read), {});
  }

  // Ends the keyring daemon, as a Secret Service that went away.
  void stopKeyring() {
    // The guard matters: kill with -1 would signal every process this user may signal. waitpid
    // then reaps the child so that no zombie stays.
    if (keyring_ > 0) {
      ::kill(keyring_, SIGKILL);
      ::waitpid(keyring_, nullptr, 0);
    }
    keyring_ = -1;
    waitForOwner(false);
  }

  // Starts it again over the same keyring files.
  void startKeyring() {
    // Does nothing while a keyring is running, so tests can call it without knowing what the
    // previous one left behind.
    if (keyring_ > 0) return;
    // The daemon reads the unlock password from its standard input. It has to be the same at each
    // start, or the keyring files made earlier would stay locked.
    const auto password = folder_.path() / "password";
    std::ofstream(password) << "test";
    keyring_ = spawn({"gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"}, password,
                     folder_.path() / "keyring.log");
    if (!waitForOwner(true)) stopKeyring();
  }

  ~KeyringSession() {
    // The keyring goes first, while the bus is still up to report that its name was released.
    stopKeyring();
    if (bus_ > 0) {
      ::kill(bus_, SIGKILL);
      ::waitpid(bus_, nullptr, 0);
    }
  }

 private:
  KeyringSession() {
    environment_ = pictrove::privateEnvironment(folder_.path());
    const auto config = folder_.path() / "bus.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
           "<listen>unix:tmpdir="
        << folder_.path().string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    const auto addressFile = folder_.path() / "address";
    // --nofork keeps bus_ the daemon's own process id, which the destructor needs in order to end
    // it.
    bus_ = spawn({"dbus-daemon", "--config-file=" + config.string(), "--print-address=1", "--nofork"}, "/dev/null",
                 addressFile);
    // The file may be missing or still empty at first, so it is read up to 100 times, 50 ms apart,
    // about five seconds.
    for (int i = 0; i < 100 && address_.empty(); ++i) {
      std::ifstream in(addressFile);
      std::getline(in, address_);
      if (address_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (address_.empty()) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // Children get environment_, not this process's environment, so the address must be set in
    // both.
    environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
    startKeyring();
  }

  // GetNameOwner answers with an error when nobody holds the name, and dbus-send then exits with a
  // nonzero status. That makes exit status 0 mean "owned".
  bool waitForOwner(bool owned) {
    for (int i = 0; i < 100; ++i) {
      int status = -1;
      run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
           "org.freedesktop.DBus.GetNameOwner", "string:org.freedesktop.secrets"},
          {}, &status);
      if ((status == 0) == owned) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  pid_t spawn(const std::vector<std::string>& words, const std::filesystem::path& in, const std::filesystem::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // argv needs writable char pointers, so they point into this copy, which must stay unchanged
    // until the spawn has returned.
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (auto& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    auto block = pictrove::environmentBlock(environment_);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), block.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  pictrove::TemporaryFolder folder_;
  std::vector<std::string> environment_;
  std::string address_;
  pid_t bus_ = -1, keyring_ = -1;
};

}  // namespace sibra::test
