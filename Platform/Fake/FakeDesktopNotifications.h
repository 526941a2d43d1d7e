#pragma once
#include <map>
#include <utility>

#include "Platform/DesktopNotifications.h"

namespace pictrove {

// Notices kept as shown; a test answers for the person with `choose` and
// `dismiss`.
class FakeDesktopNotifications final : public DesktopNotifications {
 public:
  bool answers = true;
  std::optional<std::size_t> buttons;
  std::map<std::uint32_t, DesktopNotice> shown;
  int shownCount = 0;

  bool showsPicturesAndActions() const override { return answers; }
  std::optional<std::size_t> buttonsDrawn() const override { return buttons; }
  std::uint32_t show(DesktopNotice notice, std::uint32_t replacing = 0) override {
    ++shownCount;
    std::uint32_t id = replacing != 0 && shown.contains(replacing) ? replacing : ++next_;
    shown[id] = std::move(notice);
    return id;
  }
  void close(std::uint32_t notice) override { shown.erase(notice); }
  bool quietBanners() override {
    bool any = false;
    for (auto& [id, notice] : shown) any = !std::exchange(notice.quiet, true) || any;
    return any;
  }

  // The one notice on screen, or null.
  const DesktopNotice* only() const { return shown.size() == 1 ? &shown.begin()->second : nullptr; }
  void choose(std::uint32_t id, const std::string& key) {
    // Copied: the answer may close it.
    auto chosen = shown.at(id).chosen;
    shown.erase(id);
    if (chosen) chosen(key, "");
  }
  void dismiss(std::uint32_t id) {
    auto dismissed = shown.at(id).dismissed;
    shown.erase(id);
    if (dismissed) dismissed();
  }

 private:
  std::uint32_t next_ = 0;
};

}  // namespace pictrove
