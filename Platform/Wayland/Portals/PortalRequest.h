#pragma once
// Serves every portal call of ScreenBackend, FrameSource and HotkeyBackend.
// One call of a desktop portal method that answers later, through the
// Response signal of a Request object: the handle token, the signal heard
// before the call goes out, and the answer handed back once, on the GUI
// thread. Nothing here waits: the call and the answer are bus messages.
// Only the portal's own Response counts: any program on the bus can send a
// signal on the request's path, but only the portal answers the call.
// Every request ends: with the answer, when the portal that took it or one
// of the desktop's backends behind it leaves the bus (it died or restarted),
// or when it has waited too long. A portal whose backend died may keep the
// request, and a backend the bus starts anew may never answer a request it
// took while starting: a request made just as a backend came, or during
// which one came, is asked once more, of the backend now up, once it has
// waited as long as a start takes.
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include <QDBusContext>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

namespace pictrove {

struct PortalResponse {
  enum class Outcome {
    success,      // the portal's 0
    cancelled,    // 1: the person said no or closed the dialog
    ended,        // 2: the desktop ended it another way
    unreachable,  // the call itself failed: no portal, no such method, no bus
    unanswered,   // the portal took the call and left the bus, or never answered
  };
  Outcome outcome = Outcome::ended;
  QVariantMap results;
  // The bus's error text, for unreachable; the sentence why, for unanswered.
  QString detail;
  // The portal's unique name on the bus, the sender of its later signals
  // (a session's Closed, a shortcut's Activated); empty for unreachable.
  QString portal;

  bool ok() const { return outcome == Outcome::success; }
};

class PortalRequest final : public QObject, protected QDBusContext {
  Q_OBJECT

 public:
  using Done = std::function<void(const PortalResponse&)>;

  // Long enough for a person to read the desktop's dialog and answer it.
  static constexpr std::chrono::milliseconds patience = std::chrono::minutes(3);
  // Long enough for the desktop's own work on a request that asks nobody.
  static constexpr std::chrono::milliseconds unasked = std::chrono::seconds(10);
  // How long a Cancel waits for news of the portal or a backend leaving the
  // bus: one that died with its dialog up ends the request with a Cancel
  // too, and the bus may tell of that a moment after the answer.
  static constexpr std::chrono::milliseconds refusalGrace{250};

  // Calls `method` of `interface` on the portal with `arguments` followed by
  // `options`, to which the handle token is added. `done` runs once, unless
  // `owner` goes first: the request is the owner's child. After `wait`
  // without an answer the request is dropped and ends as unanswered.
  static PortalRequest* call(const QString& interface, const QString& method, const QVariantList& arguments,
                             QVariantMap options, QObject* owner, Done done,
                             std::chrono::milliseconds wait = patience);

  // Asks the portal to drop the request (its dialog closes); `done` is not called.
  void cancel();

  // The desktop asks nobody about this request after all: unanswered
  // `within` after it was made, it ends (at once when that time has passed).
  // Never lengthens the wait.
  void nobodyAsked(std::chrono::milliseconds within);

  // The Request object's path, as this connection will be told it.
  static QString expectedPath(const QString& token);
  // A token no other request of this connection uses.
  static QString newToken();

 private Q_SLOTS:
  void onResponse(uint response, const QVariantMap& results);
  void onOwnerChanged(const QString& name, const QString& before, const QString& after);
  void onBackendChanged(const QString& name, const QString& before, const QString& after);

 private:
  PortalRequest(QObject* owner, Done done);
  // Calls the portal: the first time, or once more.
  void send();
  void waitAtMost(std::chrono::milliseconds wait);
  void listen(const QString& path);
  void answered(const QString& portal);
  void finish(PortalResponse response);
  // The portal's own answer: a refusal after the grace, unless what answered
  // left the bus meanwhile.
  void take(PortalResponse response);
  void giveUp(const QString& why);

  Done done_;
  QString interface_, method_;
  QVariantList arguments_;
  QVariantMap options_;
  std::chrono::milliseconds wait_{0};
  // A backend came as this was made or while it waited; asked once more.
  bool backendCame_ = false, askedAgain_ = false;
  QTimer deadline_;
  QElapsedTimer made_;
  QString path_;
  QString portal_;  // who answered the call, once it did
  // Responses heard before the call's answer said who the portal is, with
  // their senders.
  std::vector<std::pair<QString, PortalResponse>> early_;
};

}  // namespace pictrove
