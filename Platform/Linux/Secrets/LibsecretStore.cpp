/*
 * Keeps passwords in the desktop's Secret Service through libsecret's blocking calls, finding each
 * item by a service and an account. A call opens the service, builds these two attributes, runs
 * one operation under the schema set at construction and releases what it was given. Errors from
 * libsecret are freed and become an empty result, false or a sentence to show, so a caller of
 * password can't tell a missing item from a failed lookup.
 */
#include "Platform/Linux/Secrets/LibsecretStore.h"

#undef signals
#include <libsecret/secret.h>

namespace pictrove {

namespace {

constexpr const char* noService =
    "No secret service (such as GNOME Keyring or KWallet) is running, so the password can't be kept.";

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Service = std::unique_ptr<SecretService, Unref>;
using Attributes = std::unique_ptr<GHashTable, HashUnref>;

// The service, or none when no Secret Service answers. Errors are dropped:
// they say nothing the person can act on beyond "couldn't".
Service open() {
  GError* error = nullptr;
  SecretService* service =
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  return Service(service);
}

// The table frees its keys and values with g_free, so both must be heap copies: a literal put in
// directly would be freed with the table. The callers use the table as a temporary, which lives
// until the end of the full expression and so through the blocking call.
Attributes attributes(const std::string& service, const std::string& account) {
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(table, g_strdup("service"), g_strdup(service.c_str()));
  g_hash_table_insert(table, g_strdup("account"), g_strdup(account.c_str()));
  return Attributes(table);
}

}  // namespace

struct LibsecretStore::State {
  SecretSchema schema;
};

LibsecretStore::LibsecretStore(Schema schema) : state_(std::make_unique<State>()) {
  // The entry with a null name ends the attribute list. SecretSchema keeps its name as a pointer,
  // so the text given in `schema` must outlive the store.
  state_->schema = SecretSchema{schema.name,
                                schema.matchesName ? SECRET_SCHEMA_NONE : SECRET_SCHEMA_DONT_MATCH_NAME,
                                {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

LibsecretStore::~LibsecretStore() = default;

std::optional<std::string> LibsecretStore::unavailable() {
  if (!open()) return std::string(noService);
  return std::nullopt;
}

std::optional<std::string> LibsecretStore::password(const std::string& service, const std::string& account) {
  Service secrets = open();
  if (!secrets) return std::nullopt;
  GError* error = nullptr;
  SecretValue* value =
      secret_service_lookup_sync(secrets.get(), &state_->schema, attributes(service, account).get(), nullptr, &error);
  if (error) g_error_free(error);
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::optional<std::string> out;
  // The bytes belong to the value, so they are copied before it is released. The length goes
  // along, so a null byte inside doesn't cut the password short.
  if (bytes) out = std::string(bytes, length);
  secret_value_unref(value);
  return out;
}

bool LibsecretStore::holds(const std::string& service, const std::string& account) {
  Service secrets = open();
  if (!secrets) return false;
  GError* error = nullptr;
  // Without search flags libsecret neither unlocks items nor loads their secrets, so a locked item
  // still counts as held.
  GList* items = secret_service_search_sync(secrets.get(), &state_->schema, attributes(service, account).get(),
                                            SECRET_SEARCH_NONE, nullptr, &error);
  if (error) g_error_free(error);
  const bool found = items != nullptr;
  g_list_free_full(items, g_object_unref);
  return found;
}

std::optional<std::string> LibsecretStore::save(const std::string& service, const std::string& account,
                                                const std::string& label, const std::string& password) {
  Service secrets = open();
  if (!secrets) return std::string(noService);
  SecretValue* value = secret_value_new(password.data(), static_cast<gssize>(password.size()), "text/plain");
  GError* error = nullptr;
  const gboolean stored =
      secret_service_store_sync(secrets.get(), &state_->schema, attributes(service, account).get(),
                                SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error);
  secret_value_unref(value);
  if (error) g_error_free(error);
  if (!stored) return std::string("The secret service didn't keep the password (its keyring may be locked).");
  return std::nullopt;
}

void LibsecretStore::remove(const std::string& service, const std::string& account) {
  Service secrets = open();
  if (!secrets) return;
  GError* error = nullptr;
  secret_service_clear_sync(secrets.get(), &state_->schema, attributes(service, account).get(), nullptr, &error);
  if (error) g_error_free(error);
}

}  // namespace pictrove
