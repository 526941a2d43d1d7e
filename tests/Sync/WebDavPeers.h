/*
 * WebDavPeer runs a real rclone or Apache process over a folder of its own. Its constructor picks
 * a port, writes Apache's configuration if needed and starts the process; start(), stop() and
 * kill() then keep to that port and folder, so a test can take the server away and bring it back
 * with its files. Whether it is up or down is judged by whether the port takes a connection.
 * BadAnswerServer is a single thread inside the test process that accepts a client, reads its
 * request, sends the answer chosen by its Fault and closes, until the destructor stops it.
 */
#pragma once
// Real WebDAV servers for the sync tests, each started on 127.0.0.1 on a free
// port with a user and password, serving a folder of the test's; and a server
// that answers every request badly.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {

// Binds to port 0, which lets the kernel pick an unused port, and reads the choice back with
// getsockname. The socket is closed again so that the server process can bind the port itself.
inline int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

// True when a TCP connection is accepted. No HTTP is spoken, so this tells that something listens,
// not that it serves WebDAV.
inline bool answers(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(std::uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

// One server process; stopped (and started again) at will.
class WebDavPeer {
 public:
  static constexpr const char* user = "sync-user";
  // The space, colon, slash and ampersand test the client's encoding. Basic authentication splits
  // at the first colon, so a colon may stand in the password but not in the user name.
  static constexpr const char* password = "pa55 w0rd:with/odd&chars";

  enum class Kind { rclone, apache };

  // `cachesListings`: rclone keeps its folder listings (its default). The
  // tests switch that off so files put behind its back show at once, but
  // then every listing of n files costs O(n²) on the server (40 s for 1,000),
  // which would swamp any client measured against it.
  explicit WebDavPeer(Kind kind, bool cachesListings = false)
      : kind_(kind), cachesListings_(cachesListings), port_(freePort()) {
    namespace fs = std::filesystem;
    // A subfolder, so that the configuration, logs and password file beside it are not served.
    served_ = folder_.path() / "served";
    fs::create_directories(served_);
    // Must come before start(), as Apache reads the file when it launches, and after port_ and
    // served_ are set, as both are written into it.
    if (kind_ == Kind::apache) writeApacheConfig();
    start();
  }
  // Runs before the members are destroyed, so the process has ended by the time folder_ goes.
  ~WebDavPeer() { stop(); }

  static const char* name(Kind kind) { return kind == Kind::rclone ? "rclone" : "apache"; }
  // Looks at the same fixed paths that start() launches.
  static bool installed(Kind kind) {
    return ::access(kind == Kind::rclone ? "/usr/bin/rclone" : "/usr/sbin/apache2", X_OK) == 0;
  }

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int port() const { return port_; }
  const std::filesystem::path& served() const { return served_; }
  bool honoursIfMatch() const { return kind_ == Kind::apache; }

  // Returns true as soon as the port answers, and false after 200 tries 25 ms apart, about 5 s, or
  // at once if no process was started. It can be called again after stop() or kill().
  bool start() {
    auto out = folder_.path() / "out", err = folder_.path() / "err";
    environment_ = privateEnvironment(folder_.path() / "env");
    envp_ = environmentBlock(environment_);
    if (kind_ == Kind::rclone) {
      std::vector<std::string> arguments{"serve",   "webdav", served_.string(), "--addr",
                                         "127.0.0.1:" + std::to_string(port_), "--user", user, "--pass",
                                         password, "--config", (folder_.path() / "rclone.conf").string()};
      if (!cachesListings_) arguments.insert(arguments.end(), {"--dir-cache-time", "0s"});
      pid_ = startProgram("/usr/bin/rclone", arguments, folder_.path(), out, err, envp_.data());
    } else {
      // FOREGROUND keeps Apache from detaching, so pid_ stays the server's own process and can be
      // signalled and waited for.
      pid_ = startProgram("/usr/sbin/apache2", {"-f", (folder_.path() / "apache2.conf").string(), "-DFOREGROUND"},
                          folder_.path(), out, err, envp_.data());
    }
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      if (answers(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  // Kills the server at once, as a crash would.
  void kill() {
    // The guard matters beyond saving work: ::kill with 0 or -1 would signal whole groups of
    // processes instead of one.
    if (pid_ <= 0) return;
    // Apache's workers are its children: they die with it, as in a crash.
    for (pid_t child : children()) ::kill(child, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // The process has been reaped and its number may be reused, so a later stop(), such as the
    // destructor's, must not signal it.
    pid_ = -1;
    if (kind_ == Kind::apache) {
      // Its children outlive a killed parent for a moment; wait until the port is free.
      for (int i = 0; i < 200 && answers(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }

  // SIGTERM lets the server shut down in order, and waitpid then waits for its exit without a time
  // limit. The port is polled for up to about 5 s more, so that a following start() can bind it.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    for (int i = 0; i < 200 && answers(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }

  // A file put into the served folder behind the server's back.
  void plant(const std::string& path, const std::string& bytes) {
    // The path must be relative, since joining an absolute one would drop served_.
    auto file = served_ / path;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the file changes owner.
    std::ofstream(file, std::ios::binary) << bytes;
    giveToServer(file);
  }

  std::string errors() const { return slurp(folder_.path() / "err") + slurp(folder_.path() / "error.log"); }

 private:
  // Finds the processes whose parent is pid_ by reading /proc. It has to run before the parent is
  // killed, because orphans are given a new parent and would no longer match.
  std::vector<pid_t> children() const {
    std::vector<pid_t> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      // Skips entries without a readable stat, including processes that ended during the walk.
      if (!std::getline(stat, line)) continue;
      // pid (name) state ppid ...
      auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      // The name may itself hold spaces and brackets, so fields are counted from the last bracket:
      // "42 (a) b) S 7" leaves " S 7", which gives state S and parent 7.
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == pid_) out.push_back(pid_t(std::stol(entry.path().filename().string())));
    }
    return out;
  }

  // Needed only when the tests run as root, since otherwise Apache runs as the tests' own user.
  void giveToServer(const std::filesystem::path& path) {
    if (kind_ != Kind::apache || ::geteuid() != 0) return;
    if (passwd* w = ::getpwnam("www-data")) {
      if (::chown(path.c_str(), w->pw_uid, w->pw_gid) != 0) return;
    }
  }

  void writeApacheConfig() {
    namespace fs = std::filesystem;
    const fs::path root = folder_.path();
    fs::create_directories(root / "lock");
    // The flags create the file, take the password from the command line and hash it with bcrypt.
    runProgram("/usr/bin/htpasswd", {"-cbB", (root / "htpasswd").string(), user, password});
    std::string modules = "/usr/lib/apache2/modules/";
    // The stream is flushed and closed when this method returns, which is before Apache is
    // launched.
    std::ofstream config(root / "apache2.conf");
    config << "ServerName 127.0.0.1\n"
           << "Listen 127.0.0.1:" << port_ << "\n"
           << "PidFile " << (root / "apache2.pid").string() << "\n"
           << "DefaultRuntimeDir " << root.string() << "\n"
           << "ErrorLog " << (root / "error.log").string() << "\n"
           << "LogLevel warn\n"
           << "LoadModule mpm_event_module " << modules << "mod_mpm_event.so\n"
           << "LoadModule authn_core_module " << modules << "mod_authn_core.so\n"
           << "LoadModule authn_file_module " << modules << "mod_authn_file.so\n"
           << "LoadModule authz_core_module " << modules << "mod_authz_core.so\n"
           << "LoadModule authz_user_module " << modules << "mod_authz_user.so\n"
           << "LoadModule auth_basic_module " << modules << "mod_auth_basic.so\n"
           << "LoadModule dav_module " << modules << "mod_dav.so\n"
           << "LoadModule dav_fs_module " << modules << "mod_dav_fs.so\n"
           << "LimitRequestBody 0\n"
           << "DavLockDB " << (root / "lock" / "DavLock").string() << "\n"
           << "DocumentRoot " << served_.string() << "\n"
           << "<Directory " << served_.string() << ">\n"
           << "  Dav On\n  AuthType Basic\n  AuthName sync\n"
           << "  AuthUserFile " << (root / "htpasswd").string() << "\n"
           << "  Require valid-user\n</Directory>\n";
    if (::geteuid() == 0) {
      // Apache won't serve as root: its workers run as www-data, which
      // must reach and own the served folder.
      config << "User www-data\nGroup www-data\n";
      // Adds only the right to pass through, not to list, on each folder up to the root: for
      // /tmp/x that is /tmp/x and then /tmp.
      for (fs::path p = root; !p.empty() && p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
      fs::permissions(root / "htpasswd", fs::perms::others_read, fs::perm_options::add);
      giveToServer(served_);
      // The DAV lock database is created and updated here by the workers.
      giveToServer(root / "lock");
    }
  }

  Kind kind_;
  bool cachesListings_ = false;
  // Picked once, so address() stays the same across restarts.
  int port_;
  TemporaryFolder folder_;
  std::filesystem::path served_;
  // Kept as a member beside envp_, whose bare char pointers own no text.
  std::vector<std::string> environment_;
  std::vector<char*> envp_;
  pid_t pid_ = -1;
};

// Answers every request with the same bad answer, as a broken proxy in front
// of the server would; `stalling` answers every request at 100 bytes a
// second, without end, as a server on a failing link would.
class BadAnswerServer {
 public:
  enum class Fault { htmlPage, serverError, truncated, oversized, stalling };

  explicit BadAnswerServer(Fault fault) : fault_(fault) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 16);
    // Started last, since serve() uses the listener at once. The socket already listens, so a
    // client that connects right after construction is queued.
    thread_ = std::thread([this] { serve(); });
  }
  ~BadAnswerServer() {
    // Set first, so the serving thread sees it whichever loop it is in. The shutdown then wakes a
    // thread blocked in accept, and the join comes last because the thread uses the other members.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }

  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Requests taken so far.
  int requests() const { return requests_.load(); }

 private:
  void serve() {
    while (!stopping_) {
      int client = ::accept(listener_, nullptr, nullptr);
      // The usual way out, as accept fails once the destructor has shut the listener down.
      if (client < 0) return;
      ++requests_;
      // Reads the request head (and any small body) before answering.
      std::string request;
      char buffer[65536];
      // Each recv gives up after 200,000 microseconds, so a silent client holds the thread for 0.2
      // s rather than forever.
      timeval wait{0, 200000};
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      // Searches all the text gathered so far, because the blank line that ends the head may be
      // split between two reads.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      // Drains the body until the client closes or stays silent for 0.2 s. Closing a socket with
      // unread bytes can reset the connection and cost the client the answer.
      while (::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      answer(client);
      ::close(client);
    }
  }

  // Repeats after partial writes and gives up quietly once the client is gone. MSG_NOSIGNAL turns
  // the SIGPIPE that would end the test process into an error result.
  void send(int client, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::send(client, text.data() + done, text.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

  void answer(int client) {
    switch (fault_) {
      case Fault::htmlPage: {
        std::string page = "<!DOCTYPE html><html><body><h1>Welcome to our portal</h1></body></html>";
        // The length is correct, so as HTTP the answer is sound; only its type and body are wrong
        // for WebDAV.
        send(client, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
                         "\r\nConnection: close\r\n\r\n" + page);
        break;
      }
      case Fault::serverError:
        send(client, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
      case Fault::truncated:
        // Promises 4000 bytes but breaks off inside a tag, and serve() then closes the connection.
        send(client,
             "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nETag: \"cut\"\r\nContent-Length: "
             "4000\r\nConnection: close\r\n\r\n<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:resp");
        break;
      case Fault::stalling:
        send(client, "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: 100000000\r\n"
                     "Connection: close\r\n\r\n");
        // One byte every 10 ms makes the 100 bytes a second. The promised 100,000,000 bytes would
        // take over eleven days, so the client has to give up by itself; this loop ends only with
        // the server.
        while (!stopping_) {
          send(client, " ");
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        break;
      case Fault::oversized: {
        send(client, "HTTP/1.1 200 OK\r\nETag: \"big\"\r\nContent-Length: 40000000\r\nConnection: close\r\n\r\n");
        std::string chunk(1 << 16, ' ');
        // Up to 700 chunks of 65,536 bytes make 45,875,200, enough to cover the 40,000,000
        // announced. Checking stopping_ lets the destructor cut a long transfer short.
        for (int i = 0; i < 700 && !stopping_; ++i) send(client, chunk);
        break;
      }
    }
  }

  Fault fault_;
  int listener_ = -1;
  int port_ = 0;
  // Set by the destructor's thread and read by the serving one.
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace pictrove
