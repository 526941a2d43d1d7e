/*
 * Keeps a short newest-first list of keys and moves it between memory and the defaults store as
 * JSON. Calling used changes only the list, so save must follow for the change to last.
 */
#include "Core/Actions/ActionRecents.h"

#include <algorithm>

namespace pictrove {

ActionRecents::ActionRecents(std::vector<std::string> newestFirst) : keys(std::move(newestFirst)) {
  if (keys.size() > limit) keys.resize(limit);
}

void ActionRecents::used(const std::string& key) {
  std::erase(keys, key);
  keys.insert(keys.begin(), key);
  if (keys.size() > limit) keys.resize(limit);
}

ActionRecents ActionRecents::load(const DefaultsStore& store) {
  auto stored = store.value(defaultsKey);
  if (!stored || !stored->is_array()) return {};
  std::vector<std::string> list;
  list.reserve(stored->size());
  for (const Json& element : *stored) {
    // One element of another type discards the whole list, not just itself.
    if (!element.is_string()) return {};
    list.push_back(element.get<std::string>());
  }
  return ActionRecents(std::move(list));
}

void ActionRecents::save(DefaultsStore& store) const { store.setValue(defaultsKey, json::write(keys)); }

}  // namespace pictrove
