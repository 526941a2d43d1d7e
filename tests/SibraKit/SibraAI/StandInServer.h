/*
 * Runs a scripted python3 server as a child process for a test, over plain HTTP or over HTTPS with
 * a self-signed certificate. The constructor writes the script into a temporary folder, spawns the
 * child and waits for the one line that carries its port. What the child logs goes to a file in
 * the same folder, which is read back and parsed on demand. Process, folder and log share the
 * object's lifetime, so the log has to be read before the object goes. A port of 0 means no server
 * came up.
 */
#pragma once
// A python3 HTTP(S) server the test starts, answering from a script and
// logging what it received, and the certificates it presents for the three
// providers' hosts, made by openssl.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/Json.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/TemporaryFolder.h"

extern char** environ;

namespace sibra::test {

// One certificate for the three API hosts and "standin.test", made once.
struct StandInCertificate {
  std::filesystem::path cert, key;

  static const StandInCertificate& shared() {
    // Declared before `made`, so it exists when openssl writes into it, and both files last until
    // the program ends.
    static pictrove::TemporaryFolder folder;
    static StandInCertificate made = [] {
      StandInCertificate c{folder.path() / "cert.pem", folder.path() / "key.pem"};
      const std::string home = (folder.path() / "home").string();
      const std::string command =
          "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "' XDG_DATA_HOME='" + home + "' XDG_CACHE_HOME='" + home +
          "' XDG_STATE_HOME='" + home + "' XDG_RUNTIME_DIR='" + home + "' openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=standin "
          "-addext subjectAltName=DNS:api.openai.com,DNS:api.anthropic.com,DNS:generativelanguage.googleapis.com,"
          "DNS:standin.test -keyout '" +
          c.key.string() + "' -out '" + c.cert.string() + "' >/dev/null 2>&1";
      // On failure both paths become empty, and since `made` is static openssl isn't tried again
      // in this run.
      if (std::system(command.c_str()) != 0) c = {};
      return c;
    }();
    return made;
  }
};

class StandInServer {
 public:
  // `tls` serves HTTPS with the shared certificate.
  StandInServer(const pictrove::Json& script, bool tls) {
    // The unnamed stream is flushed and closed at the end of this statement, so the child finds
    // the whole script.
    std::ofstream(folder_.path() / "script.json") << script.dump();
    std::vector<std::string> words{"python3", SIBRA_STANDIN_SERVER, "--script",
                                   (folder_.path() / "script.json").string(), "--log", log().string()};
    if (tls) {
      const auto& c = StandInCertificate::shared();
      words.insert(words.end(), {"--cert", c.cert.string(), "--key", c.key.string()});
    }
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    // argv points into the strings of `words`, so `words` must not change after this loop; the TLS
    // options are added before it.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = pictrove::privateEnvironment(folder_.path() / "env");
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(),
                     pictrove::environmentBlock(environment).data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end is closed by now, so a child that dies without printing ends the loop
    // with end of file instead of blocking it.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    port_ = line.empty() ? 0 : std::stoi(line);
  }
  // The check matters because kill with -1 would signal every process it may reach. Waiting reaps
  // the child, and the folder is removed only afterwards, when members are destroyed.
  ~StandInServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  int port() const { return port_; }
  std::filesystem::path log() const { return folder_.path() / "log.jsonl"; }

  // What the server received, one object per request or event, in order.
  std::vector<pictrove::Json> received() const {
    std::vector<pictrove::Json> entries;
    std::ifstream in(log());
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) entries.push_back(pictrove::Json::parse(line));
    return entries;
  }

 private:
  pictrove::TemporaryFolder folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace sibra::test
