/*
 * Holds the settings record and the picking flag, and sends signals only for real changes.
 * Listeners to preferencesChanged already read the new record, but it reaches the store only after
 * they return.
 */
#include "App/Shell/AppState.h"

namespace pictrove {

AppState::AppState(DefaultsStore& defaults)
    : defaults_(defaults), preferences_(CapturePreferences::load(defaults)) {}

void AppState::setPreferences(CapturePreferences preferences) {
  if (preferences == preferences_) return;
  CapturePreferences previous = std::exchange(preferences_, std::move(preferences));
  Q_EMIT preferencesChanged();
  preferences_.save(defaults_);
  Q_EMIT settingsReplaced(previous);
}

void AppState::setPicking(bool picking) {
  if (picking == isPicking_) return;
  isPicking_ = picking;
  Q_EMIT isPickingChanged();
}

}  // namespace pictrove
