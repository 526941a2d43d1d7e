#pragma once
// Part of the OwnWindows (Platform/OwnWindows.h) of Wayland desktops.
// The desktop's activation tokens (xdg_activation_v1) on Qt's own Wayland
// connection: a token made from the person's last click or key in a window
// of ours lets another window of ours come to the front, even once the first
// has gone, which a desktop that guards the focus otherwise refuses.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QWindow>

struct wl_registry;
struct xdg_activation_v1;

namespace pictrove {

class XdgActivation final : public QObject {
  Q_OBJECT

 public:
  XdgActivation();
  ~XdgActivation() override;

  // Asks the compositor for its activation global, which comes among Qt's
  // events; tokens can be had once it has.
  void prepare() { bound(); }
  // Asks for a token from the person's last input in `from`; the next window
  // of ours that shows within a few seconds is activated with it.
  void passOn(QWindow& from);
  // Brings `window` forward with a token still unused; false without one.
  bool activateWithToken(QWindow& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool bound();
  void activate(const std::string& token, QWindow& window);

  wl_registry* registry_ = nullptr;
  xdg_activation_v1* activation_ = nullptr;
  bool watching_ = false;
  std::string token_;
  std::chrono::steady_clock::time_point tokenTime_;
  QPointer<QWindow> from_;
  std::chrono::steady_clock::time_point passTime_;
  QPointer<QWindow> waiting_;  // shown before the token came
};

}  // namespace pictrove
