// libsecret's functions that keep the AI keys and the sync password,
// forwarded to it once a secret is read or written (SystemLibrary.h).
#include <libsecret/secret.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// Callers start with secret_service_open_sync and stop when it gives nullptr, since the calls that
// use a service or a value end the program without libsecret.
constexpr const char* secret = "libsecret-1.so.0";
}

extern "C" {

// SECRET_TYPE_SERVICE calls this, so it runs while the arguments of secret_service_open_sync are
// still being worked out and has to survive a missing library too.
GType secret_service_get_type() {
  PICTROVE_FORWARD(secret, secret_service_get_type);
  return real == nullptr ? G_TYPE_INVALID : real();
}

// Without libsecret, no service answers, as without a keyring.
SecretService* secret_service_open_sync(GType type, const gchar* name, SecretServiceFlags flags,
                                        GCancellable* cancellable, GError** error) {
  // When the library is missing, `error` is left untouched, so a caller can't rely on a message
  // being there after nullptr.
  PICTROVE_FORWARD(secret, secret_service_open_sync);
  return real == nullptr ? nullptr : real(type, name, flags, cancellable, error);
}

// nullptr means either that nothing matched or that the lookup failed; only `error` tells them
// apart. A value found is released with secret_value_unref.
SecretValue* secret_service_lookup_sync(SecretService* service, const SecretSchema* schema, GHashTable* attributes,
                                        GCancellable* cancellable, GError** error) {
  PICTROVE_FORWARD_REQUIRED(secret, secret_service_lookup_sync);
  return real(service, schema, attributes, cancellable, error);
}

// Without SECRET_SEARCH_ALL in `flags`, at most one match is returned. The caller frees the list
// and releases its items.
GList* secret_service_search_sync(SecretService* service, const SecretSchema* schema, GHashTable* attributes,
                                  SecretSearchFlags flags, GCancellable* cancellable, GError** error) {
  PICTROVE_FORWARD_REQUIRED(secret, secret_service_search_sync);
  return real(service, schema, attributes, flags, cancellable, error);
}

// An item with the same attributes in that collection is replaced, so saving a secret again
// doesn't add a second one.
gboolean secret_service_store_sync(SecretService* service, const SecretSchema* schema, GHashTable* attributes,
                                   const gchar* collection, const gchar* label, SecretValue* value,
                                   GCancellable* cancellable, GError** error) {
  PICTROVE_FORWARD_REQUIRED(secret, secret_service_store_sync);
  return real(service, schema, attributes, collection, label, value, cancellable, error);
}

// FALSE without an error means that there was nothing to remove.
gboolean secret_service_clear_sync(SecretService* service, const SecretSchema* schema, GHashTable* attributes,
                                   GCancellable* cancellable, GError** error) {
  PICTROVE_FORWARD_REQUIRED(secret, secret_service_clear_sync);
  return real(service, schema, attributes, cancellable, error);
}

// A length of -1 means that the text ends at its null character.
SecretValue* secret_value_new(const gchar* text, gssize length, const gchar* contentType) {
  PICTROVE_FORWARD_REQUIRED(secret, secret_value_new);
  return real(text, length, contentType);
}

// The text belongs to the value, so copy it before secret_value_unref.
const gchar* secret_value_get(SecretValue* value, gsize* length) {
  PICTROVE_FORWARD_REQUIRED(secret, secret_value_get);
  return real(value, length);
}

void secret_value_unref(gpointer value) {
  PICTROVE_FORWARD_REQUIRED(secret, secret_value_unref);
  real(value);
}

}  // extern "C"
