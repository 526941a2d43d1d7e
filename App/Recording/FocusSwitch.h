#pragma once
// Do Not Disturb around a recording: the programs named in the settings,
// when PATH has them; for a name left as it came, the desktop's own switch
// where it has one. A name that finds neither is said once, as the
// recording starts, and changes nothing.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "Core/Recording/RecordingPreferences.h"
#include "Platform/DoNotDisturb.h"

namespace pictrove {

class FocusSwitch final : public QObject {
  Q_OBJECT

 public:
  enum class Way { program, desktop, nothing };

  FocusSwitch(std::unique_ptr<DoNotDisturb> desktop, std::string pathVariable);

  // How a name would run now.
  Way way(const std::string& name, bool on) const;
  // The desktop whose switch the names left as they came use; none where
  // this desktop has none.
  std::optional<std::string> desktop() const { return desktop_->desktop(); }
  // Whether turning it on around a recording can work with these names.
  bool canSwitch(const RecordingPreferences& recording) const;

  // Runs `name` for turning it on or off; `done` once it is over. A name
  // that finds nothing tells `warn` why, when turning on.
  void run(const std::string& name, bool on, std::function<void()> done);
  std::function<void(const QString&)> warn;

 private:
  std::unique_ptr<DoNotDisturb> desktop_;
  std::string path_;
  bool desktopOn_ = false;
};

}  // namespace pictrove
