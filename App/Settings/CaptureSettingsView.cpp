/*
 * Builds the tab for how captures are taken: screenshot format and quality, window captures, full
 * screen, and the sections added by the other settings sources. Controls are bound to preferences
 * through accessors, and the quality slider is wired by hand because it converts between a
 * fraction and whole steps. Where the desktop lacks an ability, withheldHere() or a caption
 * explains it beside the controls concerned.
 */
#include "App/Settings/CaptureSettingsView.h"

#include <QSlider>

#include "App/Settings/CaptureExtrasSettingsSection.h"
#include "App/Settings/CaptureModesSettingsSection.h"
#include "App/Settings/CleanCaptureSettingsSection.h"
#include "App/Settings/MeasureSettingsSections.h"
#include "Core/Settings/ImageFormat.h"
#include "App/Settings/TitledCases.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

CaptureSettingsView::CaptureSettingsView(AppState& state, DesktopBackend& desktop, AccessibilityProbe& accessibility)
    : SettingsForm(state, desktop) {
  setObjectName(QStringLiteral("captureSettings"));
  QFormLayout* shots = section(tr("Screenshots"));
  std::vector<std::pair<ImageFormat, QString>> formats;
  for (ImageFormat f : allCases<ImageFormat>()) formats.emplace_back(f, QString::fromUtf8(info(f).title.data()));
  picker<ImageFormat>(shots, tr("Format"), [](CapturePreferences& p) -> ImageFormat& { return p.imageFormat; }, formats);

  // Continuous from 0.4 to 1; a lower stored quality stays until it is moved.
  auto* quality = new QSlider(Qt::Horizontal);
  quality->setObjectName(QStringLiteral("quality"));
  quality->setAccessibleName(tr("Quality"));
  // QSlider holds whole numbers, so the fraction is kept in thousandths: 400 stands for 0.4 and
  // 1000 for 1.
  quality->setRange(400, 1000);
  quality->setToolTip(tr("Smaller \u2013 Best"));
  shots->addRow(tr("Quality"), quality);
  follow([quality](const CapturePreferences& p) {
    // A stored 0.3 becomes 300, which the slider raises to 400. With signals blocked that 400
    // isn't written back, so merely opening the tab leaves the preference at 0.3.
    QSignalBlocker block(quality);
    // The cast cuts off decimals, so 0.5 is added to round: a product a hair under 850 would
    // otherwise land on 849.
    quality->setValue(static_cast<int>(p.imageQuality * 1000 + 0.5));
  });
  connect(quality, &QSlider::valueChanged, this,
          [this](int value) { change([&](CapturePreferences& p) { p.imageQuality = value / 1000.0; }); });
  // Hidden for formats that have no use for a quality value; the stored number is kept for when
  // such a format is left.
  showWhen(shots, quality, [](const CapturePreferences& p) { return info(p.imageFormat).usesQuality; });
  toggle(shots, tr("Play a shutter sound"), [](CapturePreferences& p) -> bool& { return p.playSound; });
  QCheckBox* pointer =
      toggle(shots, tr("Include the pointer"), [](CapturePreferences& p) -> bool& { return p.showCursorInScreenshots; });
  // Where the desktop always draws the pointer in, that is what it says.
  if (!withheldHere(shots, {pointer}, DesktopAbility::pointerLeftOut))
    withheldHere(shots, {pointer}, DesktopAbility::pointerDrawn);

  QFormLayout* windows = section(tr("Window captures"));
  QCheckBox* shadow =
      toggle(windows, tr("Keep the window's shadow"), [](CapturePreferences& p) -> bool& { return p.windowShadow; });
  // Where the desktop takes the window, or none can be taken, it says so.
  withheldHere(windows, {shadow}, DesktopAbility::windowShadow);
  std::vector<std::pair<std::int64_t, QString>> paddings;
  // The value stored is the padding in points, and the title is made from it only for display.
  for (std::int64_t points : CapturePreferences::paddingChoices) paddings.emplace_back(points, pointsTitle(points));
  QComboBox* padding = picker<std::int64_t>(
      windows, tr("Padding"), [](CapturePreferences& p) -> std::int64_t& { return p.windowPadding; }, paddings);
  padding->setObjectName(QStringLiteral("windowPadding"));
  QComboBox* color = picker<PaddingBackground>(
      windows, tr("Padding color"), [](CapturePreferences& p) -> PaddingBackground& { return p.windowPaddingBackground; },
      titled<PaddingBackground>());
  // A color means nothing without padding, so it is enabled only for a padding other than 0. The
  // rule is added only when the desktop doesn't withhold both rows, so it can't work against that.
  if (!withheldHere(windows, {padding, color}, DesktopAbility::windowPadding))
    enableWhen(color, [](const CapturePreferences& p) { return p.windowPadding != 0; });

  QFormLayout* full = section(tr("Full screen"));
  picker<FullScreenScope>(full, tr("Capture"), [](CapturePreferences& p) -> FullScreenScope& { return p.fullScreenScope; },
                          titled<FullScreenScope>());
  // Where the pointer's place is the desktop's own, the primary display stands for it.
  if (withholds(DesktopAbility::pointerPosition))
    caption(full, tr("This desktop doesn't say where the pointer is, so \"Display with the pointer\" takes the "
                     "primary display."),
            MakerPalette::warning);

  // The pointer isn't kept because the section makes itself a child of this form. The order of
  // these four statements sets the order of the sections on the tab.
  new CaptureExtrasSettingsSection(*this, accessibility);
  new CleanCaptureSettingsSection(*this, accessibility);
  addCaptureModesSection(*this);
  addMeasureSections(*this);
}

}  // namespace pictrove
