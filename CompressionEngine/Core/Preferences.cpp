/*
 * Loads the stored choices and keeps the preferences, the store and a session's working copy in
 * step. Preference setters go through assign, which writes the store each time but reports only a
 * changed value. A session starts from the preferences' snapshot; change sends edits back through
 * apply, while setValues and adjustForTheseFiles stay within the session.
 */
#include "CompressionEngine/Core/Preferences.h"

#include <cmath>

namespace pictrove::engine {

namespace {

bool readBool(const DefaultsStore& store, std::string_view key, bool fallback) {
  auto value = store.value(key);
  return value && value->is_boolean() ? value->get<bool>() : fallback;
}

// A count of at least 1; a number that is not finite, or beyond 64 bits, reads
// as the default like any other unusable value.
std::int64_t readLimit(const DefaultsStore& store, std::string_view key, std::int64_t fallback) {
  auto value = store.value(key);
  if (!value || !value->is_number()) return fallback;
  if (value->is_number_unsigned())
    return value->get<std::uint64_t>() > std::uint64_t(INT64_MAX) ? fallback : std::int64_t(value->get<std::uint64_t>());
  std::int64_t n = 0;
  if (value->is_number_integer()) {
    n = value->get<std::int64_t>();
  } else {
    double d = value->get<double>();
    // 9.2e18 lies just under the largest 64-bit integer, so the cast below stays in range. The
    // cast drops the fraction: 1.9 reads as 1, and 0.5 becomes 0 and gives the fallback.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return fallback;
    n = std::int64_t(d);
  }
  return n >= 1 ? n : fallback;
}

template <class E>
E readEnum(const DefaultsStore& store, std::string_view key, E fallback) {
  auto text = store.stringValue(key);
  E value = fallback;
  // value counts only when fromString succeeds; text that names no case gives the fallback.
  if (text && fromString(*text, value)) return value;
  return fallback;
}

// The fallbacks repeat the initialisers in MediaSettings. Change both together, or an empty store
// and resetToRecommended would give different settings.
MediaSettings readChoices(const DefaultsStore& store) {
  MediaSettings s;
  s.goalMode = store.stringValue("goalMode") == "quality" ? GoalMode::quality : GoalMode::size;
  s.limitBytes = readLimit(store, "limitBytes", 20000000);
  s.quality = readEnum(store, "quality", QualityMode::balanced);
  // Text other than "hevc", like a missing value, reads as h264; the two goal modes fall back to
  // size in the same way.
  s.codec = store.stringValue("codec") == "hevc" ? VideoCodec::hevc : VideoCodec::h264;
  s.keepSound = readBool(store, "keepSound", true);
  s.keepHDR = readBool(store, "keepHDR", true);
  s.imageGoalMode = store.stringValue("imageGoalMode") == "quality" ? GoalMode::quality : GoalMode::size;
  s.imageLimitBytes = readLimit(store, "imageLimitBytes", 5000000);
  s.imageQuality = readEnum(store, "imageQuality", QualityMode::balanced);
  s.imageFormat = readEnum(store, "imageFormat", ImageFormatChoice::original);
  s.keepLocation = readBool(store, "keepLocation", true);
  return s;
}

}  // namespace

// Fields are set directly and not through the setters, so loading neither writes to the store nor
// calls onChange.
Preferences::Preferences(DefaultsStore& store) : store_(store) {
  remembers_ = readBool(store, "remembersLastChoices", true);
  choices_ = readChoices(store);
  statsCollects_ = readBool(store, "statsCollects", true);
  statsSyncs_ = readBool(store, "statsSyncs", true);
  statsLocation_ = readBool(store, "statsLocation", false);
  statsCaptureDetails_ = readBool(store, "statsCaptureDetails", true);
}

// The comparison matters because a setter writes the store even for an equal value. A session that
// changed only its codec therefore leaves alone a limit that was changed elsewhere in the
// meantime.
void Preferences::apply(const MediaSettings& before, const MediaSettings& after) {
  if (before.goalMode != after.goalMode) setGoalMode(after.goalMode);
  if (before.limitBytes != after.limitBytes) setLimitBytes(after.limitBytes);
  if (before.quality != after.quality) setQuality(after.quality);
  if (before.codec != after.codec) setCodec(after.codec);
  if (before.keepSound != after.keepSound) setKeepSound(after.keepSound);
  if (before.keepHDR != after.keepHDR) setKeepHDR(after.keepHDR);
  if (before.imageGoalMode != after.imageGoalMode) setImageGoalMode(after.imageGoalMode);
  if (before.imageLimitBytes != after.imageLimitBytes) setImageLimitBytes(after.imageLimitBytes);
  if (before.imageQuality != after.imageQuality) setImageQuality(after.imageQuality);
  if (before.imageFormat != after.imageFormat) setImageFormat(after.imageFormat);
  if (before.keepLocation != after.keepLocation) setKeepLocation(after.keepLocation);
}

void Preferences::reload() {
  bool remembers = readBool(store_, "remembersLastChoices", true);
  if (remembers != remembers_) setRemembersLastChoices(remembers);
  // The first argument refers to choices_ itself, which the setters update while apply runs. This
  // works because each setter touches one field, and that field has been compared before. The four
  // stats switches are not read again.
  apply(choices_, readChoices(store_));
}

void Preferences::resetToRecommended() {
  // All twelve keys are written, even those already at their recommended value, but onChange is
  // called only for those that differ. The stats switches keep their values.
  setRemembersLastChoices(true);
  MediaSettings recommended;
  setGoalMode(recommended.goalMode);
  setLimitBytes(recommended.limitBytes);
  setQuality(recommended.quality);
  setCodec(recommended.codec);
  setKeepSound(recommended.keepSound);
  setKeepHDR(recommended.keepHDR);
  setImageGoalMode(recommended.imageGoalMode);
  setImageLimitBytes(recommended.imageLimitBytes);
  setImageQuality(recommended.imageQuality);
  setImageFormat(recommended.imageFormat);
  setKeepLocation(recommended.keepLocation);
}

void SessionSettings::setValues(const MediaSettings& values) {
  // Equal values stop here, so a reload that brings nothing new does not notify.
  if (values == values_) return;
  values_ = values;
  if (onChange) onChange();
}

void SessionSettings::change(const std::function<void(MediaSettings&)>& edit) {
  // The copy has to be taken before the edit, since apply finds the edited fields by comparing the
  // two.
  MediaSettings before = values_;
  edit(values_);
  // Listeners run before the preferences are updated. One that called reload here would bring back
  // the old snapshot, and the edit would be lost before it is saved.
  if (onChange) onChange();
  if (preferences_.remembersLastChoices()) preferences_.apply(before, values_);
}

// Adjustments do not leak out through a later change either: its before copy already contains
// them, so only the person's own edit differs and is saved.
void SessionSettings::adjustForTheseFiles(const std::function<void(MediaSettings&)>& edit) {
  edit(values_);
  if (onChange) onChange();
}

}  // namespace pictrove::engine
