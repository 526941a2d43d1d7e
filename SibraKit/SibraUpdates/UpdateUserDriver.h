#pragma once
// What the person sees of an update cycle. The standard driver shows Qt
// windows; tests hand in their own.
#include <functional>
#include <string>

#include "SibraKit/SibraUpdates/UpdateFeed.h"

namespace pictrove {

class UpdateUserDriver {
 public:
  virtual ~UpdateUserDriver() = default;
  // A newer version: its notes as plain text; `install` runs when the person
  // chooses to install it.
  virtual void showFound(const UpdateFeed& feed, const std::string& currentVersion, std::function<void()> install) = 0;
  virtual void showUpToDate(const std::string& currentVersion) = 0;
  virtual void showFailed(const std::string& sentence) = 0;
};

}  // namespace pictrove
