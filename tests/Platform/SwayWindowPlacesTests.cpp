// Windows kept on sway, against a stand-in of sway's IPC socket. sway keeps
// the rules we give it after our link to it is gone, and one of them maps
// a kept window off every output until we move it: the rules know our
// windows by an app id of their own, never by a title, which a person's
// file can give a window of ours. sway's reload forgets the rules: they
// are given again. A link that drops is made again, with the rules, and
// the windows mapped meanwhile are found in sway's tree and placed.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <regex>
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

constexpr std::uint32_t runCommand = 0, getWorkspaces = 1, subscribe = 2, getTree = 4, event = 0x80000000u;

struct Message {
  std::uint32_t type = 0;
  std::string payload;
};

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
  // Once the client has connected, within a few seconds of its events.
  bool accept() {
    if (!x11test::processEventsUntil([&] {
          pollfd ready{listening_, POLLIN, 0};
          return ::poll(&ready, 1, 0) == 1;
        }, std::chrono::seconds(3)))
      return false;
    in_.clear();
    return (fd_ = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;
  }
  void answer(std::uint32_t type, const std::string& payload) {
    std::string message = "i3-ipc";
    const auto length = std::uint32_t(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    message += payload;
    ASSERT_EQ(::send(fd_, message.data(), message.size(), MSG_NOSIGNAL), ssize_t(message.size()));
  }
  // What the client sent since the last call.
  std::vector<Message> received() {
    std::vector<Message> seen;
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
        seen.push_back({type, in_.substr(14, length)});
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

// What the client sends, gathered as the event loop runs.
class Heard {
 public:
  explicit Heard(StandInSway& sway) : sway_(sway) {}
  // Until `seen` holds for all heard so far (and is then forgotten).
  bool until(const std::function<bool(const std::vector<Message>&)>& seen) {
    const bool held = x11test::processEventsUntil([&] {
      for (Message& message : sway_.received()) heard_.push_back(std::move(message));
      return seen(heard_);
    }, std::chrono::seconds(3));
    if (held) heard_.clear();
    return held;
  }
  bool asked(std::uint32_t type) {
    return until([type](const std::vector<Message>& all) {
      return std::any_of(all.begin(), all.end(), [type](const Message& m) { return m.type == type; });
    });
  }
 private:
  StandInSway& sway_;
  std::vector<Message> heard_;
};

// The app ids the rules name, as their regular expression: one no_focus
// rule and one that maps kept windows out of sight, on the same windows.
std::optional<std::string> rulesPattern(const std::vector<Message>& all) {
  std::optional<std::string> noFocus, forWindow;
  const std::regex criteria(R"re(^(no_focus|for_window) \[pid=[0-9]+ app_id="([^"]+)"\])re");
  for (const Message& m : all) {
    std::smatch found;
    if (m.type != runCommand || !std::regex_search(m.payload, found, criteria)) continue;
    if (found[1] == "no_focus") noFocus = found[2];
    else if (m.payload.find("move absolute position") != std::string::npos) forWindow = found[2];
  }
  if (!noFocus || noFocus != forWindow) return std::nullopt;
  return noFocus;
}

TEST(SwayWindowPlaces, KnowsItsWindowsByAnAppIdOfTheirOwnAndLinksAgainAfterTheLinkDrops) {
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
  Heard heard(sway);
  sway.answer(subscribe, R"({"success": true})");
  ASSERT_TRUE(x11test::processEventsUntil([&] { return places.running(); }));

  QWindow card, editor;
  card.setTitle("Pictrove Quick Access");
  places.keep(card, QRect(1044, 556, 220, 148), ScreenCorner::bottomRight);
  const std::string id = places.appIdOf(card).toStdString();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(card.title().toStdString(), "Pictrove Quick Access") << "the title is the person's to read";

  // The rules name the kept window's app id, and no title: not our other
  // windows' app id, whatever their titles say.
  std::optional<std::string> pattern;
  ASSERT_TRUE(heard.until([&](const std::vector<Message>& all) { return (pattern = rulesPattern(all)).has_value(); }))
      << "the rules at the start";
  const std::regex kept(*pattern);
  EXPECT_TRUE(std::regex_match(id, kept)) << id << " " << *pattern;
  editor.setTitle("Fix crash #1234");
  for (const char* other : {"dev.lumvik.pictrove", "Fix crash #1234", "pictrove", ""})
    EXPECT_FALSE(std::regex_match(std::string(other), kept)) << other;
  EXPECT_TRUE(places.appIdOf(editor).isEmpty());

  // sway's reload forgets the rules: they are given again.
  sway.answer(event, R"({"change": "focus"})");
  sway.answer(event, R"({"change": "reload"})");
  EXPECT_TRUE(heard.until([](const std::vector<Message>& all) { return rulesPattern(all).has_value(); }))
      << "the rules after a reload";

  // The link drops (sway restarted, or it closed the link): it is made
  // again, with the rules, and the card, mapped meanwhile, is found in
  // sway's tree and placed.
  sway.hangUp();
  ASSERT_TRUE(x11test::processEventsUntil([&] { return !places.running(); })) << "the link's end went unnoticed";
  ASSERT_TRUE(sway.accept()) << "the link wasn't made again";
  EXPECT_TRUE(heard.until([](const std::vector<Message>& all) {
    return rulesPattern(all).has_value() &&
           std::any_of(all.begin(), all.end(), [](const Message& m) { return m.type == subscribe; });
  })) << "the rules and the window events aren't asked again";
  sway.answer(subscribe, R"({"success": true})");
  ASSERT_TRUE(x11test::processEventsUntil([&] { return places.running(); }));
  const std::string tree = R"({"id": 1, "nodes": [{"id": 3, "type": "workspace", "nodes": [], "floating_nodes": [)"
                           R"({"id": 41, "pid": )" + std::to_string(QCoreApplication::applicationPid()) +
                           R"(, "app_id": "dev.lumvik.pictrove", "name": "Fix crash #1234"},)"
                           R"({"id": 42, "pid": )" + std::to_string(QCoreApplication::applicationPid()) +
                           R"(, "app_id": ")" + id + R"(", "name": "Pictrove Quick Access"}]}]})";
  sway.answer(getTree, tree);
  ASSERT_TRUE(heard.asked(getWorkspaces)) << "the card found isn't placed";
  sway.answer(getWorkspaces, R"([{"visible": true, "rect": {"x": 0, "y": 0, "width": 1280, "height": 720}}])");
  std::vector<Message> sent;
  EXPECT_TRUE(heard.until([&](const std::vector<Message>& all) {
    sent = all;
    return std::any_of(all.begin(), all.end(), [](const Message& m) {
      return m.type == runCommand && m.payload.starts_with("[con_id=42] floating enable") &&
             m.payload.find("move absolute position 1044 556") != std::string::npos;
    });
  })) << "the card isn't placed";
  // The window of ours that isn't kept stays where sway has it.
  for (const Message& m : sent) EXPECT_EQ(m.payload.find("con_id=41"), std::string::npos) << m.payload;
}

}  // namespace
}  // namespace pictrove
