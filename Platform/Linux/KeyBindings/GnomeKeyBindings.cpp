#include "Platform/Linux/KeyBindings/GnomeKeyBindings.h"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace pictrove {

namespace {

// Ours are at "pictrove-<id>/", or "pictrove-<id>.<n>/" where someone
// else's binding holds that path (an id has no full stop).
std::string pathOf(const std::string& id, int alternative = 0) {
  std::string path = std::string(GnomeKeyBindings::folder) + GnomeKeyBindings::ourPrefix + id;
  if (alternative > 0) path += "." + std::to_string(alternative + 1);
  return path + "/";
}

// The id of a path of ours; none for any other.
std::optional<std::string> idOf(const std::string& path) {
  const std::string start = std::string(GnomeKeyBindings::folder) + GnomeKeyBindings::ourPrefix;
  if (path.size() <= start.size() + 1 || path.compare(0, start.size(), start) != 0 || path.back() != '/')
    return std::nullopt;
  std::string id = path.substr(start.size(), path.size() - start.size() - 1);
  return id.substr(0, id.find('.'));
}

// What our bindings run: the forwarder in a bundle's Helpers folder (this
// one's, or one the application ran from before), as one quoted word.
bool isOurCommand(const std::string& command) {
  gint count = 0;
  gchar** words = nullptr;
  if (!g_shell_parse_argv(command.c_str(), &count, &words, nullptr)) return false;
  const std::filesystem::path program = count > 0 ? words[0] : "";
  g_strfreev(words);
  return program.is_absolute() && program.filename() == "pictrove-intent" &&
         program.parent_path().filename() == "Helpers";
}

bool schemaInstalled(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
  if (schema == nullptr) return false;
  g_settings_schema_unref(schema);
  return true;
}

std::vector<std::string> paths(GSettings* list) {
  std::vector<std::string> out;
  gchar** values = g_settings_get_strv(list, "custom-keybindings");
  for (gchar** v = values; v != nullptr && *v != nullptr; ++v) out.emplace_back(*v);
  g_strfreev(values);
  return out;
}

std::string text(GSettings* settings, const char* key) {
  gchar* value = g_settings_get_string(settings, key);
  std::string out = value != nullptr ? value : "";
  g_free(value);
  return out;
}

std::string commandAt(const std::string& path) {
  GSettings* entry = g_settings_new_with_path(GnomeKeyBindings::entrySchema, path.c_str());
  std::string command = text(entry, "command");
  g_object_unref(entry);
  return command;
}

// A binding is ours by its path and its command both: another program's
// binding stays as it is whatever its path.
std::optional<std::string> ourId(const std::string& path) {
  auto id = idOf(path);
  if (!id || !isOurCommand(commandAt(path))) return std::nullopt;
  return id;
}

}  // namespace

std::unique_ptr<GnomeKeyBindings> GnomeKeyBindings::open() {
  if (!schemaInstalled(listSchema) || !schemaInstalled(entrySchema)) return nullptr;
  return std::unique_ptr<GnomeKeyBindings>(new GnomeKeyBindings);
}

std::vector<DesktopKeyBindings::Binding> GnomeKeyBindings::ours() {
  std::vector<Binding> out;
  GSettings* list = g_settings_new(listSchema);
  for (const std::string& path : paths(list)) {
    auto id = ourId(path);
    if (!id) continue;
    GSettings* entry = g_settings_new_with_path(entrySchema, path.c_str());
    out.push_back({*id, text(entry, "name"), text(entry, "binding"), text(entry, "command")});
    g_object_unref(entry);
  }
  g_object_unref(list);
  return out;
}

std::optional<std::string> GnomeKeyBindings::replaceOurs(const std::vector<Binding>& bindings) {
  GSettings* list = g_settings_new(listSchema);
  if (!g_settings_is_writable(list, "custom-keybindings")) {
    g_object_unref(list);
    return "GNOME's keyboard shortcuts can't be changed on this computer.";
  }
  std::vector<std::string> before = paths(list);
  std::vector<std::string> ours;
  std::vector<std::string> after;
  for (const std::string& path : before) (ourId(path) ? ours : after).push_back(path);
  // A path we may write: one of ours, or one that holds nothing and that
  // nobody lists.
  auto mayTake = [&](const std::string& path) {
    if (std::find(ours.begin(), ours.end(), path) != ours.end()) return true;
    if (std::find(before.begin(), before.end(), path) != before.end()) return false;
    const std::string command = commandAt(path);
    return command.empty() || isOurCommand(command);
  };
  std::vector<std::string> taken;
  for (const Binding& binding : bindings) {
    std::optional<std::string> free;
    for (int alternative = 0; alternative < 16 && !free; ++alternative)
      if (std::string path = pathOf(binding.id, alternative); mayTake(path)) free = path;
    if (!free) {
      g_object_unref(list);
      return "GNOME's keyboard shortcuts hold other programs' shortcuts where Pictrove's would go.";
    }
    taken.push_back(*free);
  }
  // A binding is whole before the list names it, and out of the list before it goes.
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    GSettings* entry = g_settings_new_with_path(entrySchema, taken[i].c_str());
    g_settings_set_string(entry, "name", bindings[i].name.c_str());
    g_settings_set_string(entry, "command", bindings[i].command.c_str());
    g_settings_set_string(entry, "binding", bindings[i].keys.c_str());
    g_object_unref(entry);
    after.push_back(taken[i]);
  }
  std::vector<const gchar*> values;
  for (const std::string& path : after) values.push_back(path.c_str());
  values.push_back(nullptr);
  g_settings_set_strv(list, "custom-keybindings", values.data());
  g_object_unref(list);
  for (const std::string& path : ours) {
    if (std::find(taken.begin(), taken.end(), path) != taken.end()) continue;
    GSettings* entry = g_settings_new_with_path(entrySchema, path.c_str());
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(entry, key);
    g_object_unref(entry);
  }
  return std::nullopt;
}

}  // namespace pictrove
