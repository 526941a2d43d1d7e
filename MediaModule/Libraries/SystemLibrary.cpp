/*
 * Opens each library once under a lock and finds functions in it; `required` builds on `symbol`,
 * which builds on `open`.
 */
#include "MediaModule/Libraries/SystemLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace pictrove::SystemLibrary {

// A failed open stays in the map as nullptr, so it is neither tried nor reported again. Handles
// are never closed, which keeps the function pointers held by the forwarders valid.
void* open(const char* soname) {
  static std::mutex mutex;
  static std::map<std::string, void*> opened;
  std::lock_guard lock(mutex);
  auto [at, added] = opened.try_emplace(soname, nullptr);
  if (added) {
    // RTLD_LOCAL: nothing loaded later binds to these by accident.
    at->second = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (at->second == nullptr) std::fprintf(stderr, "Could not load %s: %s\n", soname, dlerror());
  }
  return at->second;
}

void* symbol(const char* soname, const char* name) {
  void* handle = open(soname);
  return handle == nullptr ? nullptr : dlsym(handle, name);
}

// Also ends the program when the library opens but lacks `name`.
void* required(const char* soname, const char* name) {
  if (void* found = symbol(soname, name)) return found;
  std::fprintf(stderr, "Pictrove needs %s from %s, which isn't installed.\n", name, soname);
  std::abort();
}

}  // namespace pictrove::SystemLibrary
