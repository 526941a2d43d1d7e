// Windows kept on sway, against a stand-in of sway's IPC socket. sway keeps
// the rules we give it after our link to it is gone, and one of them maps
// a kept window off every output until we move it: once the link is lost,
// our windows must no longer be known by the titles the rules name, or
// each would map out of sight from then on. sway's reload forgets them:
// they are given again.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWindow>

#include "Platform/Wayland/wlroots/SwayWindowPlaces.h"
#include "tests/Platform/X11EventLoop.h"

namespace pictrove {
namespace {

// sway's end of the socket.
class StandInSway {
 public:
  ~StandInSway() {
    hangUp();
    if (listening_ >= 0) ::close(listening_);
  }
  bool listen(const std::string& path) {
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return listening_ >= 0 && ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
           ::listen(listening_, 1) == 0;
  }
  // The client's connect() has returned: it is in the queue.
  bool accept() { return (fd_ = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; }
  void answer(std::uint32_t type, const std::string& payload) {
    std::string message = "i3-ipc";
    const auto length = std::uint32_t(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    message += payload;
    ASSERT_EQ(::send(fd_, message.data(), message.size(), MSG_NOSIGNAL), ssize_t(message.size()));
  }
  // The payloads of the commands the client sent since the last call.
  std::vector<std::string> commands() {
    std::vector<std::string> seen;
    for (;;) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 0) != 1) break;
      char buffer[4096];
      ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      in_.append(buffer, std::size_t(got));
      while (in_.size() >= 14) {
        std::uint32_t length = 0, type = 0;
        std::memcpy(&length, in_.data() + 6, 4);
        std::memcpy(&type, in_.data() + 10, 4);
        if (in_.size() < 14 + length) break;
        if (type == 0) seen.push_back(in_.substr(14, length));
        in_.erase(0, 14 + length);
      }
    }
    return seen;
  }
  void hangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int listening_ = -1;
  int fd_ = -1;
  std::string in_;
};

bool givesRules(const std::vector<std::string>& commands) {
  int noFocus = 0, forWindow = 0;
  for (const std::string& command : commands) {
    noFocus += command.starts_with("no_focus [pid=");
    forWindow += command.starts_with("for_window [pid=") && command.find("move absolute position") != std::string::npos;
  }
  return noFocus == 1 && forWindow == 1;
}

// Until the client has sent the rules, all of them since the last call.
bool rulesGiven(StandInSway& sway) {
  std::vector<std::string> seen;
  return x11test::processEventsUntil([&] {
    for (std::string& command : sway.commands()) seen.push_back(std::move(command));
    return givesRules(seen);
  }, std::chrono::seconds(2));
}

TEST(SwayWindowPlaces, RulesComeBackAfterAReloadAndTitlesWhenTheLinkIsLost) {
  int argc = 3;
  char name[] = "test", option[] = "-platform", offscreen[] = "offscreen";
  char* argv[] = {name, option, offscreen, nullptr};
  QGuiApplication app(argc, argv);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string socket = (folder.path() + "/sway.sock").toStdString();
  StandInSway sway;
  ASSERT_TRUE(sway.listen(socket));
  SwayWindowPlaces places(socket);
  places.start();
  ASSERT_TRUE(sway.accept());
  sway.answer(2, R"({"success": true})");
  ASSERT_TRUE(x11test::processEventsUntil([&] { return places.running(); }));

  QWindow card;
  card.setTitle("Pictrove Quick Access");
  places.keep(card, QRect(1044, 556, 220, 148), ScreenCorner::bottomRight);
  EXPECT_TRUE(card.title().startsWith("Pictrove Quick Access #")) << card.title().toStdString();

  // sway's reload forgets the rules: they are given again.
  EXPECT_TRUE(rulesGiven(sway)) << "the rules at the start";
  sway.answer(0x80000000u, R"({"change": "focus"})");
  sway.answer(0x80000000u, R"({"change": "reload"})");
  EXPECT_TRUE(rulesGiven(sway)) << "the rules after a reload";

  sway.hangUp();
  ASSERT_TRUE(x11test::processEventsUntil([&] { return !places.running(); })) << "the link's end went unnoticed";
  EXPECT_EQ(card.title().toStdString(), "Pictrove Quick Access");
}

}  // namespace
}  // namespace pictrove
