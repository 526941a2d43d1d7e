#include "SibraKit/SibraAI/SecretServiceKeyStore.h"

#include <libsecret/secret.h>

#include <memory>

#include "Core/Base/Unicode.h"

namespace sibra {

namespace {

const SecretSchema* schema() {
  // Matched by attributes alone, so items written by other tools count too.
  static const SecretSchema s = {"dev.lumvik.sibraai.Key",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

std::unique_ptr<GHashTable, HashUnref> attributes(CloudProvider provider) {
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(table, g_strdup("service"), g_strdup(SecretServiceKeyStore::service));
  g_hash_table_insert(table, g_strdup("account"), g_strdup(std::string(id(provider)).c_str()));
  return std::unique_ptr<GHashTable, HashUnref>(table);
}

// The service, or none when no Secret Service answers. Errors are dropped:
// they say nothing the person can act on beyond "couldn't".
std::unique_ptr<SecretService, Unref> open() {
  GError* error = nullptr;
  SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                    SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  return std::unique_ptr<SecretService, Unref>(service);
}

}  // namespace

std::optional<std::string> SecretServiceKeyStore::key(CloudProvider provider) {
  auto service = open();
  if (!service) return std::nullopt;
  GError* error = nullptr;
  SecretValue* value = secret_service_lookup_sync(service.get(), schema(), attributes(provider).get(), nullptr, &error);
  if (error) g_error_free(error);
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::optional<std::string> key;
  if (bytes && pictrove::Unicode::isValidUtf8(std::string_view(bytes, length))) key = std::string(bytes, length);
  secret_value_unref(value);
  return key;
}

std::optional<AIKeyStorage> SecretServiceKeyStore::storage(CloudProvider provider) {
  auto service = open();
  if (!service) return std::nullopt;
  GError* error = nullptr;
  GList* items =
      secret_service_search_sync(service.get(), schema(), attributes(provider).get(), SECRET_SEARCH_NONE, nullptr, &error);
  if (error) g_error_free(error);
  const bool found = items != nullptr;
  g_list_free_full(items, g_object_unref);
  if (!found) return std::nullopt;
  return AIKeyStorage::shared;
}

AIKeyStorage SecretServiceKeyStore::save(std::string_view key, CloudProvider provider, bool) {
  auto service = open();
  if (!service) return AIKeyStorage::failed;
  const std::string text(key);
  SecretValue* value = secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
  const std::string label = std::string(title(provider)) + " API key";
  GError* error = nullptr;
  const gboolean stored = secret_service_store_sync(service.get(), schema(), attributes(provider).get(),
                                                    SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error);
  secret_value_unref(value);
  if (error) g_error_free(error);
  return stored ? AIKeyStorage::shared : AIKeyStorage::failed;
}

void SecretServiceKeyStore::remove(CloudProvider provider) {
  auto service = open();
  if (!service) return;
  GError* error = nullptr;
  secret_service_clear_sync(service.get(), schema(), attributes(provider).get(), nullptr, &error);
  if (error) g_error_free(error);
}

}  // namespace sibra
