// A new screenshot named by the AI engine: the shutter sounds at once, and
// the file is written when the name arrives, or without one when the engine
// can't give it in time. The capture flow doesn't wait, so the next capture
// may start meanwhile.
#include <utility>

#include <QCoreApplication>
#include <QPointer>

#include "App/AI/AIController.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Capture/CaptureService.h"
#include "Platform/SoundPlayer.h"

namespace pictrove {

void CaptureService::writeWhenNamed(NewScreenshot shot) {
  if (preferences().playSound) uses_.sound.play(SoundPlayer::Sound::screenCapture);
  shot.waitedForName = true;
  shot.context = uses_.sendToAgent.takePending();
  // Quitting never loses a screenshot that is still waiting.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &CaptureService::writeWaitingScreenshots, Qt::UniqueConnection);
  const std::uint64_t id = ++namings_;
  QImage image = shot.image;
  waitingForNames_.emplace(id, std::move(shot));
  // The engine may answer after this service is gone; it wrote what waited.
  uses_.ai.smartName(image, [this, alive = QPointer<CaptureService>(this), id](AIController::NamedCapture named) {
    if (!alive) return;
    auto waiting = waitingForNames_.find(id);
    if (waiting == waitingForNames_.end()) return;  // written at quit
    NewScreenshot ready = std::move(waiting->second);
    waitingForNames_.erase(waiting);
    ready.smartName = std::move(named.smartName);
    ready.page = std::move(named.page);
    writeScreenshot(ready, true);
  });
}

void CaptureService::writeWaitingScreenshots() {
  std::map<std::uint64_t, NewScreenshot> waiting = std::exchange(waitingForNames_, {});
  for (const auto& [id, shot] : waiting) writeScreenshot(shot, false);
}

}  // namespace pictrove
