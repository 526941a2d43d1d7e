#pragma once
// Key bindings kept in the desktop's own keyboard settings that run a
// command, where the desktop lets no program take keys for itself. Only the
// bindings added through this are ever read back, changed or removed.
#include <optional>
#include <string>
#include <vector>

namespace pictrove {

class DesktopKeyBindings {
 public:
  struct Binding {
    std::string id;       // ours alone; letters, digits and dashes
    std::string name;     // what the desktop's settings show
    std::string keys;     // in the desktop's spelling
    std::string command;  // what the desktop runs

    friend bool operator==(const Binding&, const Binding&) = default;
  };

  virtual ~DesktopKeyBindings() = default;
  // The desktop's name for its own keyboard settings: "GNOME's keyboard shortcuts".
  virtual std::string place() const = 0;
  // Where the person finds and removes them there, in the desktop's own words.
  virtual std::string removedIn() const = 0;
  // The bindings of ours the desktop holds now.
  virtual std::vector<Binding> ours() = 0;
  // Makes `bindings` the whole set of ours; the others stay as they are.
  // The sentence why when the desktop's settings can't be written.
  virtual std::optional<std::string> replaceOurs(const std::vector<Binding>& bindings) = 0;
};

}  // namespace pictrove
