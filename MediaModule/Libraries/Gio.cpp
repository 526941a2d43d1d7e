// GIO's settings and file launching, which read the GNOME desktop's settings,
// change its key bindings and open files in their programs, forwarded to it
// on the first such call (SystemLibrary.h); GObject comes with it.
#include <gio/gio.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// Reading settings should start with the default schema source, whose nullptr tells that GIO is
// missing. The other forwarders end the program in that case.
constexpr const char* gioLibrary = "libgio-2.0.so.0";
// g_object_unref is defined by GObject, not GIO, so it is looked up under its own soname.
constexpr const char* gobjectLibrary = "libgobject-2.0.so.0";
}  // namespace

extern "C" {

// Without GIO there are no schemas, as on a desktop that installs none.
GSettingsSchemaSource* g_settings_schema_source_get_default() {
  PICTROVE_FORWARD(gioLibrary, g_settings_schema_source_get_default);
  return real == nullptr ? nullptr : real();
}

// Returns before the program is launched. The outcome is known once `callback` runs and passes its
// result to g_app_info_launch_default_for_uri_finish.
void g_app_info_launch_default_for_uri_async(const char* uri, GAppLaunchContext* context, GCancellable* cancellable,
                                             GAsyncReadyCallback callback, gpointer userData) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_app_info_launch_default_for_uri_async);
  real(uri, context, cancellable, callback, userData);
}

// FALSE means the launch failed, with the reason in `error`, which the caller then frees.
gboolean g_app_info_launch_default_for_uri_finish(GAsyncResult* result, GError** error) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_app_info_launch_default_for_uri_finish);
  return real(result, error);
}

// The caller owns the string and frees it with g_free.
char* g_file_get_uri(GFile* file) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_file_get_uri);
  return real(file);
}

// Does no input or output, so a path that doesn't exist still gives an object; release it with
// g_object_unref.
GFile* g_file_new_for_path(const char* path) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_file_new_for_path);
  return real(path);
}

gboolean g_settings_get_boolean(GSettings* settings, const gchar* key) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_get_boolean);
  return real(settings, key);
}

// The result is a new string for the caller to free with g_free. Asking for a key the schema
// lacks, or one of another type, is a programming error to GLib, not a failure it returns.
gchar* g_settings_get_string(GSettings* settings, const gchar* key) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_get_string);
  return real(settings, key);
}

// The caller frees the array and its strings together with g_strfreev.
gchar** g_settings_get_strv(GSettings* settings, const gchar* key) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_get_strv);
  return real(settings, key);
}

gboolean g_settings_is_writable(GSettings* settings, const gchar* name) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_is_writable);
  return real(settings, name);
}

// GLib ends the program when the schema isn't installed, so look it up with
// g_settings_schema_source_lookup first.
GSettings* g_settings_new(const gchar* schemaId) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_new);
  return real(schemaId);
}

// Takes a schema that was already found, which avoids the fatal lookup of g_settings_new. A null
// backend means the default one, and a null path the schema's own.
GSettings* g_settings_new_full(GSettingsSchema* schema, GSettingsBackend* backend, const gchar* path) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_new_full);
  return real(schema, backend, path);
}

// For relocatable schemas, which have no path of their own; the path must begin and end with a
// slash.
GSettings* g_settings_new_with_path(const gchar* schemaId, const gchar* path) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_new_with_path);
  return real(schemaId, path);
}

void g_settings_reset(GSettings* settings, const gchar* key) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_reset);
  real(settings, key);
}

// GLib ends the program for a name the schema doesn't have, so ask g_settings_schema_has_key
// first.
GSettingsSchemaKey* g_settings_schema_get_key(GSettingsSchema* schema, const gchar* name) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_schema_get_key);
  return real(schema, name);
}

gboolean g_settings_schema_has_key(GSettingsSchema* schema, const gchar* name) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_schema_has_key);
  return real(schema, name);
}

// The text belongs to the key: copy it if it's needed after g_settings_schema_key_unref.
const gchar* g_settings_schema_key_get_summary(GSettingsSchemaKey* key) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_schema_key_get_summary);
  return real(key);
}

const GVariantType* g_settings_schema_key_get_value_type(GSettingsSchemaKey* key) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_schema_key_get_value_type);
  return real(key);
}

void g_settings_schema_key_unref(GSettingsSchemaKey* key) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_schema_key_unref);
  real(key);
}

// Gives nullptr when the schema isn't found; `recursive` also searches the parent sources. A
// schema that is found is released with g_settings_schema_unref.
GSettingsSchema* g_settings_schema_source_lookup(GSettingsSchemaSource* source, const gchar* schemaId,
                                                 gboolean recursive) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_schema_source_lookup);
  return real(source, schemaId, recursive);
}

void g_settings_schema_unref(GSettingsSchema* schema) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_schema_unref);
  real(schema);
}

// FALSE means the key isn't writable. TRUE doesn't mean the value is stored yet, as writes are
// handed over asynchronously.
gboolean g_settings_set_boolean(GSettings* settings, const gchar* key, gboolean value) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_set_boolean);
  return real(settings, key, value);
}

gboolean g_settings_set_string(GSettings* settings, const gchar* key, const gchar* value) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_set_string);
  return real(settings, key, value);
}

gboolean g_settings_set_strv(GSettings* settings, const gchar* key, const gchar* const* value) {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_set_strv);
  return real(settings, key, value);
}

// Blocks until the pending writes have been handed to the backend; a short-lived process that
// exits without it can lose its last changes.
void g_settings_sync() {
  PICTROVE_FORWARD_REQUIRED(gioLibrary, g_settings_sync);
  real();
}
void g_object_unref(gpointer object) {
  PICTROVE_FORWARD_REQUIRED(gobjectLibrary, g_object_unref);
  real(object);
}

}  // extern "C"
