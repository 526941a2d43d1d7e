#pragma once
// The compressor's own choices and history switches, each a single key in the
// defaults store handed in, written through at every assignment.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "Core/Base/DefaultsStore.h"
#include "CompressionEngine/Core/HistoryPolicy.h"
#include "CompressionEngine/Core/MediaSettings.h"

namespace pictrove::engine {

class Preferences {
 public:
  static constexpr std::array<std::string_view, 12> syncedKeys{
      "remembersLastChoices", "goalMode", "limitBytes", "quality", "codec", "keepSound",
      "keepHDR", "imageGoalMode", "imageLimitBytes", "imageQuality", "imageFormat", "keepLocation"};

  explicit Preferences(DefaultsStore& store);

  // Called with the key of a property whose value changed.
  std::function<void(std::string_view key)> onChange;

  bool remembersLastChoices() const { return remembers_; }
  const MediaSettings& snapshot() const { return choices_; }
  bool statsCollects() const { return statsCollects_; }
  bool statsSyncs() const { return statsSyncs_; }
  bool statsLocation() const { return statsLocation_; }
  bool statsCaptureDetails() const { return statsCaptureDetails_; }

  void setRemembersLastChoices(bool value) { assign(remembers_, value, "remembersLastChoices"); }
  void setGoalMode(GoalMode value) { assign(choices_.goalMode, value, "goalMode"); }
  void setLimitBytes(std::int64_t value) { assign(choices_.limitBytes, value, "limitBytes"); }
  void setQuality(QualityMode value) { assign(choices_.quality, value, "quality"); }
  void setCodec(VideoCodec value) { assign(choices_.codec, value, "codec"); }
  void setKeepSound(bool value) { assign(choices_.keepSound, value, "keepSound"); }
  void setKeepHDR(bool value) { assign(choices_.keepHDR, value, "keepHDR"); }
  void setImageGoalMode(GoalMode value) { assign(choices_.imageGoalMode, value, "imageGoalMode"); }
  void setImageLimitBytes(std::int64_t value) { assign(choices_.imageLimitBytes, value, "imageLimitBytes"); }
  void setImageQuality(QualityMode value) { assign(choices_.imageQuality, value, "imageQuality"); }
  void setImageFormat(ImageFormatChoice value) { assign(choices_.imageFormat, value, "imageFormat"); }
  void setKeepLocation(bool value) { assign(choices_.keepLocation, value, "keepLocation"); }
  void setStatsCollects(bool value) { assign(statsCollects_, value, "statsCollects"); }
  void setStatsSyncs(bool value) { assign(statsSyncs_, value, "statsSyncs"); }
  void setStatsLocation(bool value) { assign(statsLocation_, value, "statsLocation"); }
  void setStatsCaptureDetails(bool value) { assign(statsCaptureDetails_, value, "statsCaptureDetails"); }

  HistoryPolicy historyPolicy() const {
    return {statsCollects_, statsSyncs_, statsLocation_, statsCaptureDetails_};
  }

  // Assigns each field that differs between `before` and `after`.
  void apply(const MediaSettings& before, const MediaSettings& after);
  // Takes over the twelve choices the store now holds where they differ.
  void reload();
  void resetToRecommended();

 private:
  template <class T>
  void assign(T& field, T value, std::string_view key) {
    bool changed = !(field == value);
    field = value;
    store_.setValue(key, json::write(value));
    if (changed && onChange) onChange(key);
  }

  DefaultsStore& store_;
  bool remembers_ = true;
  MediaSettings choices_;
  bool statsCollects_ = true;
  bool statsSyncs_ = true;
  bool statsLocation_ = false;
  bool statsCaptureDetails_ = true;
};

// The working copy of one compression session: the person's edits go back to
// the preferences while they are remembered, the engine's adjustments never.
class SessionSettings {
 public:
  explicit SessionSettings(Preferences& preferences) : preferences_(preferences), values_(preferences.snapshot()) {}

  std::function<void()> onChange;

  const MediaSettings& values() const { return values_; }
  void setValues(const MediaSettings& values);
  void change(const std::function<void(MediaSettings&)>& edit);
  void adjustForTheseFiles(const std::function<void(MediaSettings&)>& edit);
  void reload() { setValues(preferences_.snapshot()); }

 private:
  Preferences& preferences_;
  MediaSettings values_;
};

}  // namespace pictrove::engine
