#pragma once
// What was read about the program behind an agent request, from its file,
// its memory and the system it was installed into: never from its name or
// its command line, which say only what it chose.
#include <optional>
#include <string>

namespace pictrove {

struct AgentCallerFacts {
  enum class Image {
    unreadable,  // its file couldn't be read as a program
    loader,      // the dynamic loader, running a program it was handed
    program,     // an ELF program
  };
  Image image = Image::unreadable;
  // It exports functions for code it loads (as interpreters do for their
  // modules).
  bool offersFunctions = false;
  // Its file belongs to the system (root's, in the system's folders): a tool
  // every user's scripts may run.
  bool installedForSystem = false;
  // The desktop starts that file as an application by itself, with no
  // script or program handed to it.
  bool application = false;
  // Its memory map could be read; and what it showed.
  bool mapsRead = false;
  // The first file it runs code from that is neither its own program nor a
  // library of the system's.
  std::optional<std::string> foreignCode;
  // It runs code from memory no file holds: made while it runs.
  bool codeWithoutFile = false;
  // Nothing when it couldn't be read.
  std::optional<bool> traced;
  std::optional<bool> environmentLoadsCode;
};

}  // namespace pictrove
