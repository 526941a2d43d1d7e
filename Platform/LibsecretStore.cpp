/*
 * Keeps passwords in the desktop's secret service through libsecret, each found by its service and
 * account. The calls are synchronous and hold up their thread until the service answers, which may
 * take as long as a person needs to unlock a keyring. Errors are freed here and reach the caller
 * as an empty result or a plain sentence, or not at all from remove().
 */
#include "Platform/LibsecretStore.h"

#undef signals
#include <libsecret/secret.h>

namespace pictrove {

namespace {

const SecretSchema* schema() {
  // Stored items are found by these names, so changing one would leave passwords already saved out
  // of reach. The null entry ends the list.
  static const SecretSchema value = {"dev.lumvik.pictrove.Password",
                                     SECRET_SCHEMA_NONE,
                                     {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                     0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &value;
}

constexpr const char* noService =
    "No secret service (such as GNOME Keyring or KWallet) is running, so the password can't be kept.";

}  // namespace

std::optional<std::string> LibsecretStore::unavailable() {
  GError* error = nullptr;
  SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  if (!service) return std::string(noService);
  g_object_unref(service);
  return std::nullopt;
}

std::optional<std::string> LibsecretStore::password(const std::string& service, const std::string& account) {
  GError* error = nullptr;
  // Null without an error means nothing is stored; the caller sees both cases alike. The last
  // nullptr ends the attribute pairs.
  gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                                             account.c_str(), nullptr);
  if (error) g_error_free(error);
  if (!found) return std::nullopt;
  std::string out(found);
  secret_password_free(found);
  return out;
}

std::optional<std::string> LibsecretStore::save(const std::string& service, const std::string& account,
                                                const std::string& label, const std::string& password) {
  // Asked first so that a missing service gets its own sentence, apart from a refusal below.
  if (auto reason = unavailable()) return reason;
  GError* error = nullptr;
  // An item with the same attributes is updated, not doubled.
  gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                                               nullptr, &error, "service", service.c_str(), "account",
                                               account.c_str(), nullptr);
  if (error) g_error_free(error);
  if (!stored) return std::string("The secret service didn't keep the password (its keyring may be locked).");
  return std::nullopt;
}

void LibsecretStore::remove(const std::string& service, const std::string& account) {
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(),
                             nullptr);
  if (error) g_error_free(error);
}

}  // namespace pictrove
