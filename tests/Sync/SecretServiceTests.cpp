// The password in a real Secret Service: gnome-keyring-daemon on a private
// session bus of the test's own, read back with secret-tool.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Platform/Linux/Secrets/LibsecretStore.h"
#include "tests/Support/PrivateEnvironment.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

namespace pictrove {
namespace {

namespace fs = std::filesystem;

// A session bus that activates nothing: only what the test starts is on it.
class PrivateBus {
 public:
  // The environment and the socket path come first, as the config file names the socket and the
  // daemon starts with that environment. The stream writing the config is a temporary, closed at
  // the end of its statement, so the file is complete before the daemon reads it.
  PrivateBus() {
    environment_ = privateEnvironment(folder_.path());
    socket_ = folder_.path() / "bus";
    std::ofstream(folder_.path() / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << socket_.string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    std::vector<char*> envp = environmentBlock(environment_);
    bus_ = startProgram("/usr/bin/dbus-daemon", {"--nofork", "--config-file=" + (folder_.path() / "bus.conf").string()},
                        folder_.path(), folder_.path() / "bus.out", folder_.path() / "bus.err", envp.data());
    // Waits at most 200 times 10 ms, two seconds, for the daemon to make its socket. A bus that
    // never comes up raises nothing here; the test's own checks have to show it.
    for (int i = 0; i < 200 && !fs::exists(socket_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Appended after the bus has started, so the keyring, dbus-send and secret-tool get the
    // address through environment().
    environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address());
    // libsecret in this process talks to the same bus.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address().c_str(), 1);
  }
  ~PrivateBus() {
    // The keyring goes before the bus it is connected to. A pid of -1 means not started and has to
    // be skipped, as kill(-1) would signal every process this user may signal. Waiting for each
    // one also means both have ended before folder_ is deleted.
    for (pid_t pid : {keyring_, bus_})
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
  }

  std::string address() const { return "unix:path=" + socket_.string(); }
  const fs::path& root() const { return folder_.path(); }
  std::vector<std::string>& environment() { return environment_; }

  // gnome-keyring-daemon with a login keyring unlocked by `unlock`.
  void startKeyring(const std::string& unlock) {
    // The file is closed at the end of this statement, so the daemon finds all the words in it. No
    // newline is added, which would otherwise count as part of them.
    std::ofstream(folder_.path() / "unlock") << unlock;
    std::vector<char*> envp = environmentBlock(environment_);
    keyring_ = startProgram("/usr/bin/gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"},
                            folder_.path(), folder_.path() / "keyring.out", folder_.path() / "keyring.err",
                            envp.data(), folder_.path() / "unlock");
    // Running is not enough: the daemon must own org.freedesktop.secrets before a client can find
    // it. Each try asks the bus and then sleeps 20 ms, so giving up takes at least six seconds. It
    // returns silently either way, and a missing service shows up in the caller's unavailable()
    // check.
    for (int i = 0; i < 300; ++i) {
      auto owner = runProgram("/usr/bin/dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                                     "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                                     "string:org.freedesktop.secrets"},
                              {.environment = environment_});
      if (owner.out.find("boolean true") != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  TemporaryFolder folder_;
  fs::path socket_;
  std::vector<std::string> environment_;
  pid_t bus_ = -1, keyring_ = -1;
};

// Searches the raw bytes of each regular file below the folder, so it finds a needle stored as
// plain text but not one stored encrypted or encoded.
bool anyFileHolds(const fs::path& folder, const std::string& needle) {
  for (const auto& entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied))
    if (entry.is_regular_file() && slurp(entry.path()).find(needle) != std::string::npos) return true;
  return false;
}

TEST(SecretService, ThePasswordLandsInTheKeyringAndInNoFile) {
  if (::access("/usr/bin/gnome-keyring-daemon", X_OK) != 0 || ::access("/usr/bin/secret-tool", X_OK) != 0)
    GTEST_SKIP() << "gnome-keyring or secret-tool is not installed";
  PrivateBus bus;
  bus.startKeyring("keyring unlock words");
  LibsecretStore store;
  ASSERT_EQ(store.unavailable(), std::nullopt);
  const std::string password = "Zq7-sync-secret-4711";
  ASSERT_EQ(store.save("dev.lumvik.pictrove.sync", "me@https://dav.example/", "Pictrove sync server", password),
            std::nullopt);

  // A separate program asks over the same bus with the same two attributes, so a match proves that
  // the service itself holds the password and not just this process.
  auto found = runProgram("/usr/bin/secret-tool",
                          {"lookup", "service", "dev.lumvik.pictrove.sync", "account", "me@https://dav.example/"},
                          {.environment = bus.environment()});
  EXPECT_EQ(found.out, password);
  EXPECT_EQ(store.password("dev.lumvik.pictrove.sync", "me@https://dav.example/"), password);
  EXPECT_FALSE(anyFileHolds(bus.root(), password));

  store.remove("dev.lumvik.pictrove.sync", "me@https://dav.example/");
  EXPECT_EQ(store.password("dev.lumvik.pictrove.sync", "me@https://dav.example/"), std::nullopt);
}

TEST(SecretService, WithoutOneNothingIsStoredAndTheReasonIsClear) {
  PrivateBus bus;
  LibsecretStore store;
  // startKeyring() was not called, so nobody on this bus owns the secrets name and the store has
  // to give a reason.
  auto reason = store.unavailable();
  ASSERT_TRUE(reason);
  EXPECT_NE(reason->find("secret service"), std::string::npos);
  // The refused save returns the same reason as unavailable(), so a caller can show either one.
  EXPECT_EQ(store.save("dev.lumvik.pictrove.sync", "me", "label", "never-kept-secret"), reason);
  EXPECT_FALSE(anyFileHolds(bus.root(), "never-kept-secret"));
}

}  // namespace
}  // namespace pictrove
