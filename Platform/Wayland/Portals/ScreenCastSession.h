#pragma once
// Part of the FrameSource (Platform/FrameSource.h) of Wayland desktops.
// One share of an output through the ScreenCast portal: a session made, the
// output chosen (the desktop's chooser shows unless the token kept from the
// last share of that output spares it), the share started, and PipeWire's
// remote opened for it. Every step answers later, on the GUI thread; nothing
// waits. Deleting the object closes the share.
#include <cstdint>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "Platform/Wayland/OutputLayout.h"
#include "Platform/Wayland/Portals/PortalRequest.h"

namespace pictrove {

class DefaultsStore;

class ScreenCastSession final : public QObject, protected QDBusContext {
  Q_OBJECT

 public:
  struct Shared {
    int fd = -1;  // PipeWire's remote, the receiver's to close
    std::uint32_t node = 0;
  };
  using Ready = std::function<void(Shared)>;
  // The sentence why sharing didn't start or has ended; at most once.
  using Ended = std::function<void(const std::string& reason)>;

  // `outputs[wanted]` is shared; `settings` keeps the restore tokens and
  // must outlive the session. `wait`: how long each request may go unanswered.
  ScreenCastSession(DefaultsStore& settings, std::vector<Output> outputs, std::size_t wanted, bool showsCursor,
                    std::chrono::milliseconds wait = PortalRequest::patience);
  ~ScreenCastSession() override;

  void open(Ready ready, Ended ended);

  // The cursor_mode to ask for, from the portal's `version` and
  // `AvailableCursorModes`; none where the desktop's default must do.
  static std::optional<uint> cursorMode(const QVariant& version, const QVariant& available, bool showsCursor);

 private Q_SLOTS:
  void onClosed(const QVariantMap& details);
  void onOwnerChanged(const QString& name, const QString& before, const QString& after);

 private:
  void readCursorModes();
  void select(std::optional<uint> cursorMode);
  void start();
  void openRemote(std::uint32_t node);
  void fail(const PortalResponse& response);
  void end(const std::string& reason);

  DefaultsStore& settings_;
  std::vector<Output> outputs_;
  std::size_t wanted_;
  bool showsCursor_;
  std::chrono::milliseconds wait_;
  Ready ready_;
  Ended ended_;
  QString handle_;
  QString portal_;  // who made the session: only its Closed counts
  QPointer<PortalRequest> pending_;
};

}  // namespace pictrove
