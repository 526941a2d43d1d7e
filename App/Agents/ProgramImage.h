#pragma once
// What a program's ELF file says it is, read from the file itself: whether it
// is the dynamic loader (which runs whatever program it is handed) and
// whether it offers its functions to code it loads, as interpreters do for
// their native modules. A file that can't be read whole says nothing.
#include <optional>

namespace pictrove {

struct ProgramImage {
  // A shared object without an interpreter header of its own that names
  // itself: the loader, run as a program.
  bool loader = false;
  // Functions exported to the code it loads, beyond the C runtime's own
  // entry points and the C++ library's inline functions.
  bool offersFunctions = false;

  // From an open file; nothing when it isn't an ELF file of this machine's
  // byte order or doesn't hold together.
  static std::optional<ProgramImage> read(int fd);
};

}  // namespace pictrove
