// "Camera", "Trim" and "Exports" of the Recording tab.
#include "App/Settings/RecordingSettingsView.h"
#include "Core/Recording/CameraBubbleShape.h"
#include "Core/Recording/CameraBubbleSize.h"
#include "Core/Recording/GIFPreset.h"
#include "Core/Recording/VideoPreset.h"

namespace pictrove {

namespace {

template <class E>
std::vector<std::pair<E, QString>> titled() {
  std::vector<std::pair<E, QString>> out;
  for (E e : allCases<E>()) out.emplace_back(e, QObject::tr(std::string(title(e)).c_str()));
  return out;
}

}  // namespace

void addRecordingCameraTrimExportSections(SettingsForm& form) {
  QFormLayout* camera = form.section(QObject::tr("Camera"));
  form.toggle(camera, QObject::tr("Show the camera while recording"),
              [](CapturePreferences& p) -> bool& { return p.recording.camera.enabled; });
  auto on = [](const CapturePreferences& p) { return p.recording.camera.enabled; };
  QComboBox* shape = form.picker<CameraBubbleShape>(
      camera, QObject::tr("Shape"), [](CapturePreferences& p) -> CameraBubbleShape& { return p.recording.camera.shape; },
      titled<CameraBubbleShape>());
  QComboBox* size = form.picker<CameraBubbleSize>(
      camera, QObject::tr("Size"), [](CapturePreferences& p) -> CameraBubbleSize& { return p.recording.camera.size; },
      titled<CameraBubbleSize>());
  QComboBox* corner = form.picker<ScreenCorner>(
      camera, QObject::tr("Corner"), [](CapturePreferences& p) -> ScreenCorner& { return p.recording.camera.corner; },
      titled<ScreenCorner>());
  for (QWidget* row : {shape, size, corner}) form.showWhen(camera, row, on);
  form.caption(camera, QObject::tr("A bubble with your camera in a corner of what you record, in the video. Drag it to "
                                   "another corner while recording. The camera is on only while recording."));

  QFormLayout* trim = form.section(QObject::tr("Trim"));
  form.toggle(trim, QObject::tr("Trim recordings before saving"),
              [](CapturePreferences& p) -> bool& { return p.recording.trimBeforeSaving; });
  form.caption(trim, QObject::tr("When a recording stops, a window shows it with a filmstrip: drag the handles to cut "
                                 "the start and the end, then Save. Cancel keeps the whole recording. Quick Access also "
                                 "gets a Trim button, which saves a trimmed copy."));

  QFormLayout* exports = form.section(QObject::tr("Exports"));
  form.picker<GIFPreset>(exports, QObject::tr("GIF"), [](CapturePreferences& p) -> GIFPreset& { return p.recording.gifPreset; },
                         titled<GIFPreset>());
  form.picker<VideoPreset>(exports, QObject::tr("Compressed video"),
                           [](CapturePreferences& p) -> VideoPreset& { return p.recording.videoPreset; },
                           titled<VideoPreset>());
  form.caption(exports, QObject::tr("Save GIF uses the GIF size. Compressing a recording keeps it at most at the video "
                                    "size and frame rate, and smaller still when the size limit needs it. Export "
                                    "Recording\u2026 on a recording offers every preset. Nothing is made larger or "
                                    "faster than the recording."));
}

}  // namespace pictrove
