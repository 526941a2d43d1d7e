#pragma once
// The frame every Settings tab shares: one scrolling column of titled
// sections, and controls that each show one field of the settings record and
// write the whole record back on every change.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>

#include "Core/QuickAccess/CardWay.h"
#include "App/Shell/AppState.h"
#include "App/Shell/MakerPalette.h"
#include "Core/Settings/CapturePreferences.h"

namespace pictrove {

class DesktopBackend;
struct DesktopAbilities;
enum class DesktopAbility;

class SettingsForm : public QScrollArea {
  Q_OBJECT

 public:
  template <class T>
  using Field = std::function<T&(CapturePreferences&)>;
  using Test = std::function<bool(const CapturePreferences&)>;

  // `desktop` says what this desktop withholds.
  SettingsForm(AppState& state, DesktopBackend& desktop, QWidget* parent = nullptr);

  const CapturePreferences& preferences() const { return state_.preferences(); }
  // One change of the whole record.
  void change(const std::function<void(CapturePreferences&)>& edit);

  // A new section under `header` (none when empty); its rows go in the layout.
  QFormLayout* section(const QString& header);
  // Text under a section's rows: caption size, in `color`, plain text.
  QLabel* caption(QFormLayout* section, const QString& text, const AdaptiveColor& color = MakerPalette::muted);
  // A caption whose text follows the settings.
  QLabel* caption(QFormLayout* section, std::function<QString(const CapturePreferences&)> text,
                  const AdaptiveColor& color = MakerPalette::muted);

  QCheckBox* toggle(QFormLayout* section, const QString& label, Field<bool> field);

  // A pop-up of `choices`; a stored value that is none of them marks no row.
  template <class T>
  QComboBox* picker(QFormLayout* section, const QString& label, Field<T> field,
                    std::vector<std::pair<T, QString>> choices) {
    auto* box = new QComboBox;
    for (const auto& choice : choices) box->addItem(choice.second);
    section->addRow(label, box);
    follow([box, field, choices](const CapturePreferences& p) {
      CapturePreferences copy = p;
      const T& value = field(copy);
      int index = -1;
      for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].first == value) index = static_cast<int>(i);
      QSignalBlocker block(box);
      box->setCurrentIndex(index);
    });
    connect(box, &QComboBox::activated, this, [this, field, choices](int index) {
      if (index < 0 || index >= static_cast<int>(choices.size())) return;
      change([&](CapturePreferences& p) { field(p) = choices[static_cast<std::size_t>(index)].first; });
    });
    return box;
  }

  // What this desktop can do.
  DesktopAbilities abilities() const;
  // Where this desktop doesn't allow what `controls` need: they are offered
  // disabled, and a caption says why in one sentence. True when withheld.
  bool withheldHere(QFormLayout* section, std::initializer_list<QWidget*> controls, DesktopAbility ability);
  // The same for the switches of an action's feature, as the palette and the
  // tray withhold the action.
  bool withheldHere(QFormLayout* section, std::initializer_list<QWidget*> controls, const ActionID& action);
  // Whether this desktop withholds `ability`, for a choice that still works another way there.
  bool withholds(DesktopAbility ability) const;
  // The sentence saying why, where it does.
  std::optional<std::string> withheldWhy(DesktopAbility ability) const;
  // How a new capture's card shows on this desktop; in the corner without one.
  CardWay cardWay() const;
  // Whether the desktop keeps the cards where we ask, though it places other windows.
  bool cardsKeptInPlace() const;

  // The row holding `widget` shows only while `test` holds.
  void showWhen(QFormLayout* section, QWidget* widget, Test test);
  // The whole section, header and all, shows only while `test` holds.
  void showSectionWhen(QFormLayout* section, Test test);
  void enableWhen(QWidget* widget, Test test);
  // Runs `refresh` now and after every change of the settings.
  void follow(std::function<void(const CapturePreferences&)> refresh);
  // Runs every follower again, for state the settings record does not hold.
  void redraw();

  // Caption-size font.
  static QFont captionFont();
  static QLabel* captionLabel(const QString& text, const AdaptiveColor& color = MakerPalette::muted);

 private:
  AppState& state_;
  DesktopBackend& desktop_;
  QVBoxLayout* column_ = nullptr;
  std::vector<std::function<void(const CapturePreferences&)>> followers_;
};

// "None" for 0, else the number and " pt".
QString pointsTitle(std::int64_t points);
// The display form of an action's global shortcut, or `none`.
QString shortcutText(const CapturePreferences& preferences, HotkeyAction action, const QString& none);

}  // namespace pictrove
