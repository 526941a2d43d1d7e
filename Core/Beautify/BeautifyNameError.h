#pragma once
#include <string>

namespace pictrove {

// Why a preset name was refused; the message is shown to the person as is.
struct BeautifyNameError {
  std::string message;

  static BeautifyNameError empty() { return {"Give the preset a name."}; }
  static BeautifyNameError tooLong(int maximum) {
    return {"Keep the name under " + std::to_string(maximum) + " characters."};
  }
  static BeautifyNameError taken(const std::string& name) { return {"There is already a preset called " + name + "."}; }

  friend bool operator==(const BeautifyNameError&, const BeautifyNameError&) = default;
};

}  // namespace pictrove
