#pragma once
#include <cstdint>

#include "Platform/OwnWindows.h"

namespace pictrove {

// Qt's own ways and nothing more: for tests and sessions we know nothing of.
class QtOwnWindows final : public OwnWindows {
 public:
  bool activate(QWindow& window, std::uint32_t pressTime) override;
  void showOnAllDesktops(QWindow&) override {}
  bool placesWindows() const override { return true; }
};

}  // namespace pictrove
