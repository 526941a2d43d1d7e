/*
 * Adds the pixel ruler and color picker sections to a settings form. Each has a switch, a picker
 * for the copied unit or format that shows only while its switch is on, and a caption that names
 * the shortcut. The rows reach the preferences through small accessor functions handed to the
 * form, so no state is kept here.
 */
#include "App/Settings/MeasureSettingsSections.h"

#include "App/Settings/SettingsForm.h"
#include "Core/Measure/ColorText.h"

namespace pictrove {

void addMeasureSections(SettingsForm& form) {
  QFormLayout* ruler = form.section(QObject::tr("Pixel ruler"));
  form.toggle(ruler, QObject::tr("Pixel ruler"), [](CapturePreferences& p) -> bool& { return p.measure.pixelRuler; });
  std::vector<std::pair<MeasureUnit, QString>> units;
  // tr needs a terminated C string, so the title is copied into a std::string that lives until the
  // call is done.
  for (MeasureUnit unit : allCases<MeasureUnit>()) units.emplace_back(unit, QObject::tr(std::string(title(unit)).c_str()));
  QComboBox* unit = form.picker<MeasureUnit>(
      ruler, QObject::tr("Ctrl+C copies"), [](CapturePreferences& p) -> MeasureUnit& { return p.measure.rulerCopyUnit; },
      units);
  form.showWhen(ruler, unit, [](const CapturePreferences& p) { return p.measure.pixelRuler; });
  // Given as a function of the preferences, so the shortcut in the text comes from them rather
  // than being fixed when the section is built.
  form.caption(ruler, [](const CapturePreferences& p) {
    return QObject::tr("Pixel Ruler (%1) freezes the screen and measures: point at anything to see the distance "
                       "between the nearest edges across and down, in pixels (and logical pixels on a scaled display). Drag "
                       "for a box, hold Shift "
                       "for a straight line. Ctrl+C copies the last measurement as W \u00D7 H, Esc closes.")
        .arg(shortcutText(p, HotkeyAction::pixelRuler, QObject::tr("no shortcut")));
  });

  QFormLayout* picker = form.section(QObject::tr("Color picker"));
  form.toggle(picker, QObject::tr("Color picker"), [](CapturePreferences& p) -> bool& { return p.measure.colorPicker; });
  // Channels run from 0 to 1, hence the division by 255.0; 26, 43 and 60 are 1A, 2B and 3C in hex.
  PickedColor example{26 / 255.0, 43 / 255.0, 60 / 255.0, 1, false};
  std::vector<std::pair<ColorFormat, QString>> formats;
  // Each row pairs the format's title with the example color written in that format, so the
  // choices can be compared by their output.
  for (ColorFormat format : allCases<ColorFormat>())
    formats.emplace_back(format, QObject::tr("%1  %2").arg(QString::fromUtf8(title(format).data(), int(title(format).size())),
                                                           QString::fromStdString(ColorText::string(example, format))));
  QComboBox* copyAs = form.picker<ColorFormat>(
      picker, QObject::tr("Copy as"), [](CapturePreferences& p) -> ColorFormat& { return p.measure.colorFormat; }, formats);
  form.showWhen(picker, copyAs, [](const CapturePreferences& p) { return p.measure.colorPicker; });
  form.caption(picker, [](const CapturePreferences& p) {
    return QObject::tr("Pick a Color (%1) freezes the screen with a magnifying loupe. Click or press Return to copy "
                       "the color, arrow keys move one pixel, Tab switches the format (remembered here), Esc closes. "
                       "Colors are converted to sRGB from the display's colors; a color sRGB can't show copies as the "
                       "nearest one.")
        .arg(shortcutText(p, HotkeyAction::pickColor, QObject::tr("no shortcut")));
  });
}

}  // namespace pictrove
