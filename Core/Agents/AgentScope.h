#pragma once
// What part of the person's data a request touches; allow-until-quit answers
// are remembered per client and scope.
#include <optional>
#include <string>
#include <variant>

#include "Core/Base/Json.h"

namespace pictrove {

struct AgentScope {
  struct Screen {
    friend bool operator==(const Screen&, const Screen&) = default;
  };
  struct Window {
    std::string app;
    friend bool operator==(const Window&, const Window&) = default;
  };
  struct Recording {
    friend bool operator==(const Recording&, const Recording&) = default;
  };
  struct Library {
    friend bool operator==(const Library&, const Library&) = default;
  };
  struct Edits {
    friend bool operator==(const Edits&, const Edits&) = default;
  };

  std::variant<Screen, Window, Recording, Library, Edits> value;

  static AgentScope screen() { return {Screen{}}; }
  static AgentScope window(std::string app) { return {Window{std::move(app)}}; }
  static AgentScope recording() { return {Recording{}}; }
  static AgentScope library() { return {Library{}}; }
  static AgentScope edits() { return {Edits{}}; }

  // English source text: "areas and displays", "Safari windows", ...
  std::string title() const;

  friend bool operator==(const AgentScope&, const AgentScope&) = default;

  // {"window": {"app": "Safari"}}, {"screen": {}}.
  Json toJson() const;
  // Exactly one known key, else nothing.
  static std::optional<AgentScope> fromJson(const Json& v);
};

}  // namespace pictrove
