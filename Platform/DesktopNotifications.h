#pragma once
// The desktop's notifications: a message with a picture and buttons, shown
// and kept by the desktop's notification server, outside our windows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

namespace pictrove {

struct DesktopNotice {
  struct Action {
    std::string key;    // what the answer names; "default" is a click on the notice itself
    std::string label;  // the button's words
  };
  std::string title;
  std::string body;
  QImage picture;  // none: no picture
  std::vector<Action> actions;
  // Kept in the desktop's list without a banner over the screen, and left
  // there after a button is used.
  bool quiet = false;
  // The key of an action the person chose, with the activation token the
  // desktop handed along (empty when it handed none).
  std::function<void(const std::string& key, const std::string& activationToken)> chosen;
  // The person closed it.
  std::function<void()> dismissed;
};

class DesktopNotifications {
 public:
  virtual ~DesktopNotifications() = default;
  // Whether a server answers that shows pictures and buttons; false until it said so.
  virtual bool showsPicturesAndActions() const = 0;
  // How many of a notice's buttons the server draws, where it is known to
  // leave out those past a number (a click on the notice itself aside).
  virtual std::optional<std::size_t> buttonsDrawn() const { return std::nullopt; }
  // Shows `notice`, in place of the one `replacing` names (0: a new one);
  // the number that names it, for replacing and closing.
  virtual std::uint32_t show(DesktopNotice notice, std::uint32_t replacing = 0) = 0;
  virtual void close(std::uint32_t notice) = 0;
  // Takes the banners of our notices off the screen (before a screenshot),
  // each notice kept quiet in the desktop's list with its buttons; whether
  // one may have been up.
  virtual bool quietBanners() { return false; }

  // While it holds (a recording of the screen runs), every notice goes
  // quiet: a banner would be in the recording.
  std::function<bool()> quietWhile;
};

}  // namespace pictrove
