// What a global shortcut or a capture menu item runs.
#include <QTimer>

#include "App/Palette/ActionRunner.h"
#include "App/Capture/CaptureBarWindow.h"
#include "App/Settings/WindowCoordinator.h"
#include "App/Recording/RecordingService.h"
#include "App/Shell/AppModel.h"

namespace pictrove {

void AppModel::perform(HotkeyAction action) {
  // Flows start after the caller returns; a second one is turned away by the
  // capture gate while the first is picking.
  auto task = [this](void (AppModel::*flow)()) { QTimer::singleShot(0, this, [this, flow] { (this->*flow)(); }); };
  switch (action) {
    case HotkeyAction::captureArea:
      QTimer::singleShot(0, this, [this] { captureArea(); });
      return;
    case HotkeyAction::captureWindow: task(&AppModel::captureWindow); return;
    case HotkeyAction::captureFullScreen: task(&AppModel::captureFullScreen); return;
    case HotkeyAction::captureSameArea: task(&AppModel::captureSameArea); return;
    case HotkeyAction::captureElement: task(&AppModel::captureElement); return;
    case HotkeyAction::recordScreen:
      QTimer::singleShot(0, this, [this] { recording().toggleRecording(); });
      return;
    case HotkeyAction::captureBar:
      if (!preferences().captureModes.captureBar) windows().showSettings(SettingsTab::capture);
      else captureBar().toggle();
      return;
    case HotkeyAction::captureScrolling: task(&AppModel::captureScrolling); return;
    case HotkeyAction::captureText: task(&AppModel::captureText); return;
    case HotkeyAction::explainError: task(&AppModel::explainError); return;
    case HotkeyAction::showHistory: QTimer::singleShot(0, this, [this] { showHistory(); }); return;
    case HotkeyAction::sendToAgent:
      ActionRunner::run(ActionID::captureAndSend, std::nullopt, PaletteTarget{}, *this);
      return;
    // The measuring tools run as their catalogue actions do.
    case HotkeyAction::pixelRuler:
      ActionRunner::run(ActionID::pixelRuler, std::nullopt, PaletteTarget{}, *this);
      return;
    case HotkeyAction::pickColor:
      ActionRunner::run(ActionID::pickColor, std::nullopt, PaletteTarget{}, *this);
      return;
    default: return;
  }
}

}  // namespace pictrove
