/*
 * Opens a shared module with dlopen and hands out its table of functions. media() goes through
 * table(), which reads a cached pointer without locking and otherwise calls load() under one
 * mutex; the table or the failure text is then remembered. useModulesIn() clears that memory, so
 * the next call tries again from the new folder.
 */
#include "MediaModule/MediaModule.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <system_error>

namespace pictrove::MediaModule {
namespace {

// `tried` and `failure` are touched only under the mutex in Modules; `table` is atomic so that it
// can also be read without it.
struct Loaded {
  bool tried = false;
  std::string failure;
  std::atomic<const void*> table{nullptr};
};

struct Modules {
  std::mutex mutex;
  std::filesystem::path folder;
  Loaded media;
};

Modules& modules() {
  static Modules state;
  return state;
}

template <class Table>
const Table* table(Loaded& loaded) {
  if (const void* table = loaded.table.load(std::memory_order_acquire)) return static_cast<const Table*>(table);
  Modules& state = modules();
  std::lock_guard lock(state.mutex);
  // Checked under the lock, since another thread may have finished loading while this one waited.
  // A failed attempt counts too and isn't repeated.
  if (!loaded.tried) {
    loaded.tried = true;
    // folder() would lock the mutex already held here, so its choice is made again instead.
    auto from = state.folder.empty() ? defaultFolder() : state.folder;
    auto result = load(from / Table::fileName, Table::entryName, Table::currentVersion);
    if (auto* table = std::get_if<const void*>(&result)) {
      loaded.table.store(*table, std::memory_order_release);
    } else {
      loaded.failure = std::get<std::string>(result);
    }
  }
  return static_cast<const Table*>(loaded.table.load(std::memory_order_acquire));
}

std::string failure(Loaded& loaded) {
  std::lock_guard lock(modules().mutex);
  return loaded.failure;
}

}  // namespace

std::filesystem::path defaultFolder() {
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  // A relative path: dlopen then looks from the current directory.
  if (error) return "Libraries";
  return program.parent_path() / "Libraries";
}

void useModulesIn(std::filesystem::path folder) {
  Modules& state = modules();
  std::lock_guard lock(state.mutex);
  state.folder = std::move(folder);
  // A module loaded before stays mapped: objects opened from it still call it.
  state.media.tried = false;
  state.media.failure.clear();
  state.media.table.store(nullptr, std::memory_order_release);
}

std::filesystem::path folder() {
  Modules& state = modules();
  std::lock_guard lock(state.mutex);
  return state.folder.empty() ? defaultFolder() : state.folder;
}

std::variant<const void*, std::string> load(const std::filesystem::path& path, const char* entryName, int version) {
  // RTLD_LOCAL: a module's own copies of our code must never stand in for
  // the program's, nor the other way round.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    return "Pictrove couldn't load its library " + path.string() + ": " + (reason ? reason : "unknown error") + ".";
  }
  auto entry = reinterpret_cast<const void* (*)()>(dlsym(handle, entryName));
  const void* table = entry ? entry() : nullptr;
  if (!table) {
    dlclose(handle);
    return "The library " + path.string() + " is not Pictrove's.";
  }
  // Every table starts with its version.
  if (*static_cast<const int*>(table) != version) {
    // A module of version 4 beside a program expecting 5 ends here. Only the leading int has been
    // read, as the rest may be laid out differently.
    dlclose(handle);
    return "The library " + path.string() + " belongs to another version of Pictrove.";
  }
  // Kept loaded until the process ends: its objects may outlive any caller.
  return table;
}

const MediaFunctions* media() { return table<MediaFunctions>(modules().media); }
// Asks for the table first, so that a load has been tried before the reason is read. table() has
// released the mutex by the time failure() takes it.
std::string mediaFailure() {
  media();
  return failure(modules().media);
}

}  // namespace pictrove::MediaModule
