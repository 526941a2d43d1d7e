#pragma once
// The open pins. Pins aren't kept: they live until closed or until quit.
#include <memory>
#include <vector>

#include "App/Capture/CaptureItem.h"
#include "App/QuickAccess/QuickAccessServices.h"

namespace pictrove {

class OwnWindows;
class PinPanel;

class Pins final : public CapturePins {
 public:
  explicit Pins(OwnWindows& windows);
  ~Pins() override;

  // A new pin, fitted around the pointer, in front and with the keyboard.
  void pin(const QImage& image, double scale, const std::string& title) override;
  // A capture's file pinned; a recording or a file that won't load pins nothing.
  void pin(const CaptureItem& item);
  const std::vector<std::unique_ptr<PinPanel>>& panels() const { return panels_; }

 private:
  OwnWindows& windows_;
  std::vector<std::unique_ptr<PinPanel>> panels_;
};

}  // namespace pictrove
