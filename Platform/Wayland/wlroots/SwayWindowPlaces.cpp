#include "Platform/Wayland/wlroots/SwayWindowPlaces.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>

#include "Platform/Wayland/CornerPlacement.h"

namespace pictrove {

namespace {

// sway's IPC: "i3-ipc", the payload's length and the message's type, both
// 32 bits in the machine's order, then the payload.
constexpr char magic[] = "i3-ipc";
constexpr std::size_t magicSize = sizeof(magic) - 1;
constexpr std::size_t headerSize = magicSize + 8;
constexpr std::uint32_t runCommand = 0;
constexpr std::uint32_t getWorkspaces = 1;
constexpr std::uint32_t subscribe = 2;
constexpr std::uint32_t getTree = 4;
constexpr std::uint32_t eventBit = 0x80000000u;
constexpr std::uint32_t workspaceEvents = eventBit | 0;
constexpr std::uint32_t windowEvents = eventBit | 3;
// Answers and events larger than this are no sway's.
constexpr std::uint32_t largest = 64u << 20;

long long pid() { return QCoreApplication::applicationPid(); }

// The regular expression of every kept window's app id, each character of
// the prefix taken as itself.
std::string keptPattern() {
  std::string pattern = "^";
  for (char c : KeptAppIds::prefix().toStdString()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) pattern += c;
    else pattern += std::string("[") + c + "]";
  }
  return pattern + "[0-9]+$";
}

// The first wait before linking again; each failed try doubles it.
constexpr std::chrono::milliseconds firstRetry{200};

// Where a kept window maps: left of and above any output's layout.
constexpr int unseen = -100000;

}  // namespace

SwayWindowPlaces::SwayWindowPlaces(std::string socket) : socket_(std::move(socket)) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, [this] {
    if (connectToSway() != Try::later) return;
    nextRetry_ = std::min(nextRetry_ * 2, longestRetry);
    retry_.start(nextRetry_);
  });
}

SwayWindowPlaces::~SwayWindowPlaces() { close(false); }

void SwayWindowPlaces::start() {
  nextRetry_ = firstRetry;
  if (connectToSway() == Try::later) retry_.start(nextRetry_);
}

SwayWindowPlaces::Try SwayWindowPlaces::connectToSway() {
  // Only a socket of this user's at an absolute path: the variable could
  // name anything.
  struct stat info{};
  sockaddr_un address{};
  if (socket_.empty() || socket_.front() != '/' || socket_.size() >= sizeof(address.sun_path)) return Try::never;
  // Gone while sway starts again there.
  if (::lstat(socket_.c_str(), &info) != 0) return Try::later;
  if (!S_ISSOCK(info.st_mode) || info.st_uid != ::getuid()) return Try::never;
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return Try::later;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_.data(), socket_.size());
  // A local socket connects at once or not at all.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd_);
    fd_ = -1;
    return Try::later;
  }
  reading_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(reading_, &QSocketNotifier::activated, this, &SwayWindowPlaces::readable);
  writing_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
  writing_->setEnabled(false);
  connect(writing_, &QSocketNotifier::activated, this, &SwayWindowPlaces::writable);
  // A sway started anew has none of the rules; one that only dropped the
  // link has them once (it keeps one copy of a rule).
  giveRules();
  // sway's reload forgets the rules given since its start.
  send(subscribe, R"(["window", "workspace"])");
  // Kept windows that mapped before this link was made.
  send(getTree, {});
  return Try::linked;
}

void SwayWindowPlaces::giveRules() {
  // Before any window of ours maps: a kept one never takes the keyboard,
  // and maps off every output. sway maps a floating window mid-screen, and
  // our move follows only once sway has told us of the window: until then
  // it would show there (a card hidden for a capture maps anew as it comes
  // back). A rule runs as sway maps the window, in the same change of its
  // layout, and sway applies our move after that change: the first frame
  // that shows the window has it where it goes. (The quotes keep the list
  // in the rule: sway splits a command at its commas.)
  const std::string ours = "[pid=" + std::to_string(pid()) + " app_id=\"" + keptPattern() + "\"]";
  command("no_focus " + ours);
  command("for_window " + ours + " \"floating enable, move absolute position " + std::to_string(unseen) + " " +
          std::to_string(unseen) + "\"");
}

void SwayWindowPlaces::close(bool again) {
  delete reading_;
  delete writing_;
  reading_ = writing_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  in_.clear();
  out_.clear();
  const bool wasLinked = answered_;
  answered_ = false;
  askedWorkspaces_ = false;
  lastFocused_ = -1;
  // Found again in sway's tree once the link is back. Without us sway still
  // has the rule that maps kept windows off every output: until then none
  // is given its app id as it maps, so each shows where sway puts it.
  for (auto& [window, kept] : kept_) {
    kept.container = -1;
    kept.floated = false;
    kept.waiting = false;
  }
  if (!again) {
    retry_.stop();
    return;
  }
  // A link that drops before sway answered waits longer each time.
  nextRetry_ = wasLinked ? firstRetry : std::min(nextRetry_ * 2, longestRetry);
  retry_.start(nextRetry_);
}

void SwayWindowPlaces::keep(QWindow& window, const QRect& frame, ScreenCorner corner) {
  auto it = kept_.find(&window);
  if (it == kept_.end()) {
    Kept kept;
    kept.window = &window;
    kept.appId = KeptAppIds::prefix() + QString::number(++serial_);
    connect(&window, &QObject::destroyed, this, [this, key = &window] { kept_.erase(key); });
    appIds_.give(window, kept.appId);
    it = kept_.emplace(&window, std::move(kept)).first;
    // Already on the screen: the rules didn't see it map, and sway's tree
    // says where it is.
    if (window.isVisible()) send(getTree, {});
  }
  Kept& kept = it->second;
  if (kept.frame == frame && kept.corner == corner) return;
  kept.frame = frame;
  kept.corner = corner;
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  kept.area = screen != nullptr ? screen->geometry() : frame;
  if (kept.container >= 0) place(kept);
}

QString SwayWindowPlaces::appIdOf(const QWindow& window) const {
  auto it = kept_.find(const_cast<QWindow*>(&window));
  return it != kept_.end() ? it->second.appId : QString();
}

void SwayWindowPlaces::place(Kept& kept) {
  kept.waiting = true;
  if (askedWorkspaces_) return;
  askedWorkspaces_ = true;
  send(getWorkspaces, {});
}

void SwayWindowPlaces::placeWaiting(const Json& workspaces) {
  askedWorkspaces_ = false;
  for (auto& [window, kept] : kept_) {
    if (!kept.waiting || kept.container < 0 || !kept.window) continue;
    kept.waiting = false;
    // The visible workspace on the kept window's output: its rectangle is
    // what bars and panels leave of the output.
    QRect target = kept.frame;
    if (workspaces.is_array())
      for (const Json& workspace : workspaces) {
        if (!workspace.is_object() || !workspace.value("visible", false) || !workspace.contains("rect")) continue;
        const Json& r = workspace["rect"];
        const QRect work(r.value("x", 0), r.value("y", 0), r.value("width", 0), r.value("height", 0));
        if (work.isEmpty() || !kept.area.contains(work) || !work.contains(kept.area.center())) continue;
        target = CornerPlacement::placedIn(CornerPlacement::insetOf(kept.frame, kept.area, kept.corner),
                                           kept.frame.size(), work, kept.corner);
      }
    const std::string move = "move absolute position " + std::to_string(target.x()) + " " + std::to_string(target.y());
    const std::string at = "[con_id=" + std::to_string(kept.container) + "] ";
    // Sticky: on whichever workspace the output shows, as the cards are on
    // every workspace elsewhere.
    command(at + (kept.floated ? move : "floating enable, sticky enable, border none, " + move));
    kept.floated = true;
  }
}

void SwayWindowPlaces::command(const std::string& text) { send(runCommand, text); }

void SwayWindowPlaces::send(std::uint32_t type, const std::string& payload) {
  if (fd_ < 0) return;
  const auto length = std::uint32_t(payload.size());
  out_.append(magic, magicSize);
  out_.append(reinterpret_cast<const char*>(&length), 4);
  out_.append(reinterpret_cast<const char*>(&type), 4);
  out_ += payload;
  writable();
}

void SwayWindowPlaces::writable() {
  while (fd_ >= 0 && !out_.empty()) {
    const ssize_t wrote = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
    if (wrote > 0) {
      out_.erase(0, std::size_t(wrote));
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    close(true);
    return;
  }
  if (writing_ != nullptr) writing_->setEnabled(!out_.empty());
}

void SwayWindowPlaces::readable() {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (got > 0) {
      in_.append(buffer, std::size_t(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // sway went away: its windows are no longer kept until it is back.
    close(true);
    return;
  }
  while (in_.size() >= headerSize) {
    if (in_.compare(0, magicSize, magic) != 0) {
      close(true);
      return;
    }
    std::uint32_t length = 0, type = 0;
    std::memcpy(&length, in_.data() + magicSize, 4);
    std::memcpy(&type, in_.data() + magicSize + 4, 4);
    if (length > largest) {
      close(true);
      return;
    }
    if (in_.size() < headerSize + length) break;
    std::string payload = in_.substr(headerSize, length);
    in_.erase(0, headerSize + length);
    received(type, payload);
    if (fd_ < 0) return;
  }
}

void SwayWindowPlaces::received(std::uint32_t type, const std::string& payload) {
  std::optional<Json> answer = json::parse(payload);
  if (!answer) return;
  if (type == subscribe) {
    answered_ = answer->is_object() && answer->value("success", false);
    if (answered_) nextRetry_ = firstRetry;
  }
  else if (type == getTree) foundInTree(*answer);
  else if (type == workspaceEvents && answer->is_object()) {
    auto change = answer->find("change");
    if (change != answer->end() && *change == "reload") giveRules();
  }
  else if (type == getWorkspaces) placeWaiting(*answer);
  else if (type == windowEvents && answer->is_object()) windowEvent(*answer);
}

SwayWindowPlaces::Kept* SwayWindowPlaces::keptWith(const Json& container) {
  auto appId = container.find("app_id");
  if (container.value("pid", -1LL) != pid() || appId == container.end() || !appId->is_string()) return nullptr;
  const QString id = QString::fromStdString(appId->get<std::string>());
  for (auto& [window, entry] : kept_)
    if (entry.window && entry.appId == id) return &entry;
  return nullptr;
}

void SwayWindowPlaces::foundInTree(const Json& tree) {
  std::function<void(const Json&)> walk = [&](const Json& node) {
    if (!node.is_object()) return;
    if (Kept* kept = keptWith(node); kept != nullptr && kept->container != node.value("id", -1LL)) {
      kept->container = node.value("id", -1LL);
      kept->floated = false;
      if (!kept->frame.isEmpty()) place(*kept);
    }
    for (const char* children : {"nodes", "floating_nodes"})
      if (auto list = node.find(children); list != node.end() && list->is_array())
        for (const Json& child : *list) walk(child);
  };
  walk(tree);
}

void SwayWindowPlaces::windowEvent(const Json& event) {
  auto change = event.find("change");
  auto container = event.find("container");
  if (change == event.end() || !change->is_string() || container == event.end() || !container->is_object()) return;
  const long long id = container->value("id", -1LL);
  Kept* kept = keptWith(*container);
  if (*change == "close") {
    for (auto& [window, entry] : kept_)
      if (entry.container == id) entry.container = -1, entry.floated = false;
    if (id == lastFocused_) lastFocused_ = -1;
    return;
  }
  if (kept == nullptr) {
    if (*change == "focus") lastFocused_ = id;
    return;
  }
  if (kept->container != id) {
    kept->container = id;
    kept->floated = false;
    if (!kept->frame.isEmpty()) place(*kept);
  }
  if (*change == "focus" && lastFocused_ >= 0) command("[con_id=" + std::to_string(lastFocused_) + "] focus");
}

}  // namespace pictrove
