#pragma once
#include <memory>

#include <QObject>

#include "Platform/SingleInstance.h"

namespace pictrove {

// The session-bus name "dev.lumvik.Pictrove" with the object
// "/dev/lumvik/Pictrove", whose method Reopen a second launch calls.
class DBusSingleInstance final : public SingleInstance {
 public:
  static constexpr const char* serviceName = "dev.lumvik.Pictrove";
  static constexpr const char* objectPath = "/dev/lumvik/Pictrove";
  static constexpr const char* interfaceName = "dev.lumvik.Pictrove.Application";

  DBusSingleInstance();
  ~DBusSingleInstance() override;
  Claim claim(std::function<void()> onReopen) override;
  void release() override;

 private:
  std::unique_ptr<QObject> endpoint_;
};

}  // namespace pictrove
