#include "Platform/Linux/KeyBindings/GnomeKeyBindings.h"

#include <gio/gio.h>

#include <algorithm>

namespace pictrove {

namespace {

std::string pathOf(const std::string& id) {
  return std::string(GnomeKeyBindings::folder) + GnomeKeyBindings::ourPrefix + id + "/";
}

// The id of one of our paths; none for anyone else's.
std::optional<std::string> ourId(const std::string& path) {
  const std::string start = std::string(GnomeKeyBindings::folder) + GnomeKeyBindings::ourPrefix;
  if (path.size() <= start.size() + 1 || path.compare(0, start.size(), start) != 0 || path.back() != '/')
    return std::nullopt;
  return path.substr(start.size(), path.size() - start.size() - 1);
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
  std::vector<std::string> after;
  for (const std::string& path : before)
    if (!ourId(path)) after.push_back(path);
  // A binding is whole before the list names it, and out of the list before it goes.
  for (const Binding& binding : bindings) {
    std::string path = pathOf(binding.id);
    GSettings* entry = g_settings_new_with_path(entrySchema, path.c_str());
    g_settings_set_string(entry, "name", binding.name.c_str());
    g_settings_set_string(entry, "command", binding.command.c_str());
    g_settings_set_string(entry, "binding", binding.keys.c_str());
    g_object_unref(entry);
    after.push_back(path);
  }
  std::vector<const gchar*> values;
  for (const std::string& path : after) values.push_back(path.c_str());
  values.push_back(nullptr);
  g_settings_set_strv(list, "custom-keybindings", values.data());
  g_object_unref(list);
  for (const std::string& path : before) {
    auto id = ourId(path);
    if (!id || std::any_of(bindings.begin(), bindings.end(), [&](const Binding& b) { return b.id == *id; })) continue;
    GSettings* entry = g_settings_new_with_path(entrySchema, path.c_str());
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(entry, key);
    g_object_unref(entry);
  }
  return std::nullopt;
}

}  // namespace pictrove
