/*
 * Collects events and their applications up to a cap, and turns the log into sidecar text and
 * back. encoded() builds on toJson, while decode() parses the bytes and hands them to fromJson, so
 * both directions must agree on the member names. The static helpers tidy version texts and derive
 * the sidecar's path from the recording's.
 */
#include "Core/Repro/ReproLog.h"

#include <algorithm>

#include "Core/Base/StrictJson.h"

namespace pictrove {

namespace {

void removeAll(std::string& text, std::string_view word) {
  // The search resumes where the word was cut out, because the following text has moved there. An
  // empty word would never let the loop end.
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at)) text.erase(at, word.size());
}

// Spaces and tabs only; line breaks stay.
std::optional<std::string> trimmedOrAbsent(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto first = text->find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  auto last = text->find_last_not_of(" \t");
  return text->substr(first, last - first + 1);
}

}  // namespace

bool ReproLog::add(const ReproEvent& event, const std::optional<ReproApp>& app) {
  // Checked before either list changes, so a refused event doesn't leave its application behind.
  if (events.size() >= maximumEvents) return false;
  events.push_back(event);
  if (app) {
    bool known = std::any_of(apps.begin(), apps.end(), [&](const ReproApp& a) {
      // The version isn't compared: an application seen again with another version keeps the entry
      // logged first.
      return a.name == app->name && a.bundleID == app->bundleID;
    });
    if (!known) apps.push_back(*app);
  }
  return true;
}

std::string ReproLog::macOSVersion(std::string_view text) {
  std::string out(text);
  removeAll(out, "Version ");
  removeAll(out, "Build ");
  return out;
}

std::optional<std::string> ReproLog::appVersion(const std::optional<std::string>& shortVersion,
                                                const std::optional<std::string>& build) {
  auto s = trimmedOrAbsent(shortVersion);
  auto b = trimmedOrAbsent(build);
  // Returns b even when it is absent too, which covers the case of both being blank.
  if (!s) return b;
  // Equal texts are given once: "145" and "145" make "145", not "145 (145)".
  if (!b || *s == *b) return s;
  return *s + " (" + *b + ")";
}

std::filesystem::path ReproLog::sidecarURL(const std::filesystem::path& recording) {
  std::filesystem::path out = recording;
  // Only the last extension goes, so "Clip.v2.mp4" becomes "Clip.v2.repro.json". The += then
  // extends the file name, where /= would add a path component.
  out.replace_extension();
  out += ".repro.json";
  return out;
}

Json ReproLog::toJson() const {
  Json j = Json::object();
  json::put(j, "version", version);
  j["startedAt"] = Iso8601::toJson(startedAt);
  json::put(j, "macOS", macOS);
  json::put(j, "recorder", recorder);
  json::put(j, "width", width);
  json::put(j, "height", height);
  json::put(j, "accessibility", accessibility);
  json::put(j, "apps", apps);
  json::put(j, "events", events);
  return j;
}

std::optional<ReproLog> ReproLog::fromJson(const Json& v) {
  using strictJson::required;
  ReproLog log;
  // The date is read as text first, since its form is checked before it is parsed.
  std::string started;
  bool ok = v.is_object() && required(v, "version", log.version) && required(v, "startedAt", started) &&
            required(v, "macOS", log.macOS) && required(v, "recorder", log.recorder) &&
            required(v, "width", log.width) && required(v, "height", log.height) &&
            required(v, "accessibility", log.accessibility) && required(v, "apps", log.apps) &&
            required(v, "events", log.events);
  if (!ok) return std::nullopt;
  // Internet date and time with whole seconds only.
  if (started.find('.') != std::string::npos) return std::nullopt;
  auto date = Iso8601::parse(started);
  if (!date) return std::nullopt;
  log.startedAt = *date;
  return log;
}

std::string ReproLog::encoded() const {
  // nlohmann::json keeps object keys sorted, as the sidecar wants them.
  nlohmann::json sorted = toJson();
  // Invalid UTF-8, which a window or element title might hold, is written as the replacement
  // character; the default handler would throw. Other non-ASCII text is written unescaped.
  return sorted.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<ReproLog> ReproLog::decode(std::string_view bytes) {
  auto parsed = json::parse(bytes);
  if (!parsed) return std::nullopt;
  return fromJson(*parsed);
}

}  // namespace pictrove
