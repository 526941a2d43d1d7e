#pragma once
// A session bus of a test's own: dbus-daemon on a socket in the test's
// folder, optionally activating the services of one folder, stopped with the
// object.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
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
      // Services the bus started outlive it for a moment and may write into
      // the test's folder as they go: wait for them, so the folder's removal
      // after this is final.
      std::vector<pid_t> started = children(pid_);
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      for (pid_t child : started)
        while (running(child) && std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::error_code ignored;
    if (!socketFolder_.empty()) std::filesystem::remove_all(socketFolder_, ignored);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the bus didn't start.
  const std::string& address() const { return address_; }

 private:
  static std::vector<pid_t> children(pid_t parent) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      // The parent's pid is the second field after the command's closing parenthesis.
      const std::string stat = slurp(entry.path() / "stat");
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      int ppid = 0;
      char state = 0;
      if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
        found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
  }
  // Gone, or a zombie nobody reaped yet.
  static bool running(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
  }

  pid_t pid_ = -1;
  std::filesystem::path socketFolder_;
  std::string address_;
};

}  // namespace pictrove
