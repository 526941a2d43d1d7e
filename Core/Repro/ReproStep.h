#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Core/Base/EnumTable.h"
#include "Core/Repro/ReproEvent.h"

namespace pictrove {

// One numbered step of a bug report, made from one or more logged events.
struct ReproStep {
  enum class Action { click, doubleClick, rightClick, key };

  Action action = Action::click;
  double time = 0;  // of the step's first event
  int repeats = 1;
  std::optional<std::string> app;
  std::optional<std::string> bundleID;
  std::optional<std::string> window;
  std::optional<std::string> role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;  // cleaned
  std::optional<double> x;
  std::optional<double> y;
  bool inRecording = true;
  std::optional<std::string> keys;
  std::optional<std::string> keyName;
  std::vector<std::string> modifiers;
  std::vector<std::string> said;

  ReproStep() = default;
  ReproStep(Action action, double time) : action(action), time(time) {}
  explicit ReproStep(const ReproEvent& event);

  // Click "Save" in TextEdit; Press ⌘Z 3 times in TextEdit.
  std::string text() const;
  // 3. Press ⌘S in TextEdit (0:42)
  std::string line(int number) const;

  bool samePlace(const ReproStep& other) const;
  bool sameTarget(const ReproStep& other) const;

  friend bool operator==(const ReproStep&, const ReproStep&) = default;
};

template <>
struct EnumTraits<ReproStep::Action> {
  static constexpr std::array cases{
      EnumCase{ReproStep::Action::click, "click"}, EnumCase{ReproStep::Action::doubleClick, "doubleClick"},
      EnumCase{ReproStep::Action::rightClick, "rightClick"}, EnumCase{ReproStep::Action::key, "key"}};
};

}  // namespace pictrove
