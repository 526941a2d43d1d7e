#pragma once
// The desktop's notifications through org.freedesktop.Notifications on the
// session bus. Every call goes out without waiting: a notice is named by our
// own number at once and by the server's once it answered.
#include <map>
#include <optional>

#include <QObject>

#include "Platform/DesktopNotifications.h"

namespace pictrove {

class FreedesktopNotifications final : public QObject, public DesktopNotifications {
  Q_OBJECT

 public:
  // Whether asking what the server shows may start one: not where the cards
  // are our own windows and a server is wanted only for an occasional notice.
  enum class Probe { startsServer, runningServerOnly };
  explicit FreedesktopNotifications(Probe probe = Probe::startsServer);

  bool showsPicturesAndActions() const override { return actions_; }
  std::optional<std::size_t> buttonsDrawn() const override { return buttons_; }
  std::uint32_t show(DesktopNotice notice, std::uint32_t replacing = 0) override;
  void close(std::uint32_t notice) override;
  bool quietBanners() override;

 private Q_SLOTS:
  void actionInvoked(uint serverID, const QString& key);
  void activationToken(uint serverID, const QString& token);
  void closed(uint serverID, uint reason);

 private:
  struct Shown {
    DesktopNotice notice;
    std::uint32_t server = 0;  // 0 until the server answered
    bool sent = false;         // a call for it is on its way
    bool closing = false;
    std::optional<DesktopNotice> next;  // to replace it once the server named it
    bool renew = false;                 // `next` goes as a new notice, the named one closed
    std::string token;
    bool acted = false;  // a button was used: the close that follows is the server's
  };
  void send(std::uint32_t ours);
  void sendAnew(std::uint32_t ours);
  std::map<std::uint32_t, Shown>::iterator byServer(std::uint32_t server);

  bool actions_ = false;
  bool markup_ = false;  // the server reads the body as markup
  std::optional<std::size_t> buttons_;
  std::uint32_t next_ = 0;
  std::map<std::uint32_t, Shown> shown_;
};

}  // namespace pictrove
