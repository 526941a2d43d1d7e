// Capture and Send to Agent: an area picked over frozen displays goes
// straight to the default destination with the context of the window that
// was in front. No file, history entry or card.
#include "App/Capture/CaptureSurfaces.h"
#include "App/SendToAgent/SendToAgentController.h"
#include "App/Shell/AppModel.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Capture/RememberedArea.h"
#include "Imaging/ImageCompositing.h"
#include "Platform/Linux/Commands/PosixCommandLauncher.h"
#include "Platform/ScreenBackend.h"
#include "Platform/SoundPlayer.h"

namespace pictrove {

SendToAgentController& AppModel::sendToAgent() {
  if (!sendToAgent_) {
    CommandLauncher* launcher = services_.launcher;
    if (launcher == nullptr) launcher = (ownLauncher_ = std::make_unique<PosixCommandLauncher>()).get();
    sendToAgent_ = std::make_unique<SendToAgentController>(*this, *launcher);
  }
  return *sendToAgent_;
}

void AppModel::captureAndSendToAgent() {
  // Taken first, while the person's window is still in front.
  std::optional<CaptureContext> context = SendToAgentController::frontmostContext(services_.screen, services_.now());
  if (!beginCapture()) return;
  std::vector<DisplayInfo> displays = services_.screen.displays();
  freezeDisplays(displays, [this, displays, context](Stills stills) {
    services_.surfaces.pickArea(displays, stills, AreaPurpose::sendToAgent,
                                [this, context](std::optional<AreaSelection> selection) {
      if (!selection || !selection->frozenImage) {
        endCapture();
        return;
      }
      RememberedArea(selection->display, selection->rect).save(services_.defaults);
      const DisplayInfo& display = selection->display;
      auto pixels = CaptureGeometry::pixelRect(selection->rect, display.scale, display.pixelSize());
      auto crop = pixels ? ImageCompositing::crop(*selection->frozenImage, *pixels) : std::nullopt;
      if (!crop) {
        endCapture();
        return;
      }
      if (preferences().playSound) services_.sound.play(SoundPlayer::Sound::screenCapture);
      SendToAgentController& agents = sendToAgent();
      agents.send(*crop, display.scale, context, std::nullopt, agents.redactionCanRun(), std::nullopt);
      endCapture();
    });
  });
}

}  // namespace pictrove
