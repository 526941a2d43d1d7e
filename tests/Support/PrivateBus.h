#pragma once
// A session bus of a test's own: dbus-daemon on a socket in the test's
// folder, optionally activating the services of one folder, stopped with the
// object.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/Support/ProgramRun.h"

namespace pictrove {

class PrivateBus {
 public:
  // `environment` is what activated services start with.
  PrivateBus(const std::filesystem::path& folder, const std::vector<std::string>& environment,
             const std::filesystem::path& serviceFolder = {}) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    // Socket paths are short (108 bytes): the socket gets a short private folder.
    char socketFolder[] = "/tmp/pictrove-bus-XXXXXX";
    if (::mkdtemp(socketFolder) != nullptr) socketFolder_ = socketFolder;
    fs::path config = folder / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir=" << socketFolder_.string() << "</listen>"
                          << (serviceFolder.empty() ? "" : "<servicedir>" + serviceFolder.string() + "</servicedir>")
                          << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    fs::path out = folder / "bus.out", err = folder / "bus.err";
    std::vector<std::string> entries = environment;
    std::vector<char*> env;
    for (std::string& e : entries) env.push_back(e.data());
    env.push_back(nullptr);
    pid_ = startProgram("/usr/bin/dbus-daemon", {"--config-file=" + config.string(), "--nofork", "--print-address=1"},
                        "/", out, err, env.data());
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string text;
    while (pid_ > 0 && (text = slurp(out)).find('\n') == std::string::npos && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (text.find('\n') != std::string::npos) address_ = text.substr(0, text.find('\n'));
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    if (!socketFolder_.empty()) std::filesystem::remove_all(socketFolder_, ignored);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the bus didn't start.
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::filesystem::path socketFolder_;
  std::string address_;
};

}  // namespace pictrove
