#pragma once
#include <string>
#include <utility>

namespace pictrove {

// What a window title says about the project in it: a folder path as shown
// ("~", "~/…" or "/…"), or the name of a project folder.
struct ProjectHint {
  enum class Kind { path, name };

  Kind kind = Kind::name;
  std::string text;

  static ProjectHint path(std::string text) { return {Kind::path, std::move(text)}; }
  static ProjectHint name(std::string text) { return {Kind::name, std::move(text)}; }

  friend bool operator==(const ProjectHint&, const ProjectHint&) = default;
};

}  // namespace pictrove
