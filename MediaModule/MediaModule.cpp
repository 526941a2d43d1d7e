#include "MediaModule/MediaModule.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <system_error>

namespace pictrove::MediaModule {
namespace {

struct Loaded {
  std::mutex mutex;
  std::filesystem::path path;
  bool tried = false;
  std::string failure;
  std::atomic<const Functions*> functions{nullptr};
};

Loaded& loaded() {
  static Loaded state;
  return state;
}

}  // namespace

std::filesystem::path defaultPath() {
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "Libraries/pictrove-media.so";
  return program.parent_path() / "Libraries" / "pictrove-media.so";
}

void useModuleAt(std::filesystem::path path) {
  Loaded& state = loaded();
  std::lock_guard lock(state.mutex);
  state.path = std::move(path);
  state.tried = false;
  state.failure.clear();
  // A module loaded before stays mapped: objects opened from it still call it.
  state.functions.store(nullptr, std::memory_order_release);
}

std::variant<const Functions*, std::string> load(const std::filesystem::path& path) {
  // RTLD_LOCAL: the module's own copies of our code must never stand in for
  // the program's, nor the other way round.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    return "Pictrove couldn't load its media library " + path.string() + ": " + (reason ? reason : "unknown error") + ".";
  }
  auto entry = reinterpret_cast<const Functions* (*)()>(dlsym(handle, entryName));
  const Functions* table = entry ? entry() : nullptr;
  if (!table) {
    dlclose(handle);
    return "The media library " + path.string() + " is not Pictrove's.";
  }
  if (table->version != functionsVersion) {
    dlclose(handle);
    return "The media library " + path.string() + " belongs to another version of Pictrove.";
  }
  // Kept loaded until the process ends: its objects may outlive any caller.
  return table;
}

const Functions* functions() {
  Loaded& state = loaded();
  if (const Functions* table = state.functions.load(std::memory_order_acquire)) return table;
  std::lock_guard lock(state.mutex);
  if (!state.tried) {
    state.tried = true;
    auto result = load(state.path.empty() ? defaultPath() : state.path);
    if (auto* table = std::get_if<const Functions*>(&result)) {
      state.functions.store(*table, std::memory_order_release);
    } else {
      state.failure = std::get<std::string>(result);
    }
  }
  return state.functions.load(std::memory_order_acquire);
}

const Functions* loadedFunctions() { return loaded().functions.load(std::memory_order_acquire); }

std::string loadFailure() {
  functions();
  std::lock_guard lock(loaded().mutex);
  return loaded().failure;
}

}  // namespace pictrove::MediaModule
