/*
 * Reads one string setting through GIO after checking that its schema, key and type all fit, since
 * GIO treats a mismatch as a programming error rather than a failure to report.
 */
#include "Platform/Linux/DesktopSettings/GnomeSettings.h"

#include <gio/gio.h>

namespace pictrove::GnomeSettings {

std::optional<std::string> text(const char* schemaID, const char* key) {
  // GIO aborts on an unknown schema or key, so both are looked up first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return std::nullopt;
  // TRUE also searches the parent sources, so schemas in any of the system's data folders are
  // found.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
  if (schema == nullptr) return std::nullopt;
  std::optional<std::string> out;
  if (g_settings_schema_has_key(schema, key)) {
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
    bool isText = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_STRING);
    g_settings_schema_key_unref(schemaKey);
    if (isText) {
      // The null backend and path select the default backend and the schema's own fixed path. The
      // settings object holds its own schema reference, so ours is still released below.
      GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
      gchar* value = g_settings_get_string(settings, key);
      if (value != nullptr) out = std::string(value);
      g_free(value);
      g_object_unref(settings);
    }
  }
  g_settings_schema_unref(schema);
  return out;
}

}  // namespace pictrove::GnomeSettings
