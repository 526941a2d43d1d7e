#pragma once
#include <memory>

#include <QObject>

#include "Platform/SingleInstance.h"

namespace pictrove {

// The session-bus name "dev.lumvik.Pictrove" with the object
// "/dev/lumvik/Pictrove", whose method Reopen a second launch calls, and
// whatever adaptors the application puts on that object.
class DBusSingleInstance final : public SingleInstance {
 public:
  static constexpr const char* serviceName = "dev.lumvik.Pictrove";
  static constexpr const char* objectPath = "/dev/lumvik/Pictrove";
  static constexpr const char* interfaceName = "dev.lumvik.Pictrove.Application";

  DBusSingleInstance();
  ~DBusSingleInstance() override;
  Claim claim(std::function<void()> onReopen) override;
  void release() override;

  // The object at `objectPath` while the name is held: further interfaces
  // are adaptors made on it, before the event loop runs.
  QObject* endpoint() const { return endpoint_.get(); }

 private:
  std::unique_ptr<QObject> endpoint_;
};

}  // namespace pictrove
