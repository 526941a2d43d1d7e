#pragma once
#include "Platform/DoNotDisturb.h"

namespace pictrove {

// A switch that only counts; `name` none stands for a desktop without one.
class FakeDoNotDisturb final : public DoNotDisturb {
 public:
  std::optional<std::string> name = "GNOME";
  bool on = false;
  int turnedOn = 0, restored = 0;

  std::optional<std::string> desktop() const override { return name; }
  void turnOn(std::function<void()> done) override {
    ++turnedOn;
    on = true;
    if (done) done();
  }
  void restore(std::function<void()> done) override {
    ++restored;
    on = false;
    if (done) done();
  }
};

}  // namespace pictrove
