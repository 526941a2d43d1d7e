#pragma once
// What the History window shows of the captures the person's other computers
// share: sync fills it in; without it the window leaves the section out.
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Core/Sync/SyncedCapture.h"

namespace pictrove {

class OtherComputerCaptures {
 public:
  virtual ~OtherComputerCaptures() = default;

  // Sync is on and a server is set: only then the section shows.
  virtual bool available() const = 0;
  // Newest first.
  virtual std::vector<SyncedCapture> captures() const = 0;
  // The capture's file as downloaded to this computer, when it is here.
  virtual std::optional<std::filesystem::path> localFile(const SyncedCapture& capture) const = 0;
  // Open only what is an image or a video by its content, else reveal it.
  virtual void open(const SyncedCapture& capture) = 0;
  virtual void reveal(const SyncedCapture& capture) = 0;
  // The window that lists them all, grouped by computer.
  virtual void showWindow() = 0;

  // Runs `changed` after any of the above may read differently, while
  // `context` lives.
  void observe(QObject* context, std::function<void()> changed) {
    observers_.push_back({QPointer<QObject>(context), std::move(changed)});
  }
  // Called by the implementation after a change.
  void notifyChanged() {
    std::erase_if(observers_, [](const Observer& o) { return o.context.isNull(); });
    std::vector<Observer> now = observers_;
    for (const Observer& o : now)
      if (o.context) o.changed();
  }

 private:
  struct Observer {
    QPointer<QObject> context;
    std::function<void()> changed;
  };
  std::vector<Observer> observers_;
};

}  // namespace pictrove
