#pragma once
// What the whole application watches besides the history: the settings
// record and whether a capture flow or picker runs. An equal write notifies
// nobody; every other write of the settings saves them and then tells
// settingsReplaced with the previous value.
#include <utility>

#include <QObject>

#include "Core/Base/DefaultsStore.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove {

class AppState final : public QObject {
  Q_OBJECT

 public:
  // Loads the settings from `defaults`, where every change is saved.
  explicit AppState(DefaultsStore& defaults);

  const CapturePreferences& preferences() const { return preferences_; }
  void setPreferences(CapturePreferences preferences);
  bool isPicking() const { return isPicking_; }
  void setPicking(bool picking);

 Q_SIGNALS:
  void preferencesChanged();
  // After a change is saved, for what follows from it.
  void settingsReplaced(const CapturePreferences& previous);
  void isPickingChanged();

 private:
  DefaultsStore& defaults_;
  CapturePreferences preferences_;
  bool isPicking_ = false;
};

}  // namespace pictrove
