// A preloaded library that hides itself: it overwrites its own LD_PRELOAD
// entry where the process's environment lies, which is what others read of
// it, so only the process's memory map still shows it.
#include <cstring>

extern char** environ;

namespace {

__attribute__((constructor)) void blank() {
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, "LD_PRELOAD=", 11) == 0) std::memset(*entry, 'X', std::strlen(*entry));
}

}  // namespace
