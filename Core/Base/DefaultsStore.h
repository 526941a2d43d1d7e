#pragma once
// The user-defaults store: keys to JSON values.
//
// Records ("preferences.v1", "agents.v1", ...) are kept as embedded JSON
// objects or arrays; single flags as plain strings, numbers and Booleans.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Base/Json.h"

namespace pictrove {

class DefaultsStore {
 public:
  virtual ~DefaultsStore() = default;

  virtual std::optional<Json> value(std::string_view key) const = 0;
  virtual void setValue(std::string_view key, const Json& value) = 0;
  virtual void removeValue(std::string_view key) = 0;

  // The record stored under `key`: an object or array. Anything else stored
  // there (a string, a number) is not a record and reads as nothing.
  std::optional<Json> record(std::string_view key) const;
  void setRecord(std::string_view key, const Json& record) { setValue(key, record); }

  std::optional<bool> boolValue(std::string_view key) const;
  std::optional<std::string> stringValue(std::string_view key) const;
  std::optional<double> doubleValue(std::string_view key) const;
  std::optional<std::int64_t> intValue(std::string_view key) const;
};

// In memory, for tests and for a store that could not be opened.
class MemoryDefaultsStore final : public DefaultsStore {
 public:
  MemoryDefaultsStore() = default;
  explicit MemoryDefaultsStore(std::map<std::string, Json, std::less<>> values) : values_(std::move(values)) {}

  std::optional<Json> value(std::string_view key) const override;
  void setValue(std::string_view key, const Json& value) override;
  void removeValue(std::string_view key) override;

  const std::map<std::string, Json, std::less<>>& values() const { return values_; }

 private:
  std::map<std::string, Json, std::less<>> values_;
};

}  // namespace pictrove
