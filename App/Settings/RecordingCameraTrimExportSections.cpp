// "Camera", "Trim" and "Exports" of the Recording tab.
#include <memory>

#include <QEvent>
#include <QPointer>

#include "App/Recording/RecordingService.h"
#include "App/Settings/RecordingSettingsView.h"
#include "Core/Recording/CameraBubbleShape.h"
#include "Core/Recording/CameraBubbleSize.h"
#include "Core/Recording/CameraPermission.h"
#include "Core/Recording/GIFPreset.h"
#include "Core/Recording/VideoPreset.h"
#include "App/Settings/TitledCases.h"
#include "Platform/DesktopBackend.h"

namespace pictrove {

namespace {

// Reads the cameras again each time the picker comes into view, so one
// plugged in since shows up when the tab is opened.
class CameraPickerRefresh final : public QObject {
 public:
  CameraPickerRefresh(QComboBox& picker, std::function<void()> refresh)
      : QObject(&picker), refresh_(std::move(refresh)) {
    picker.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) refresh_();
    return false;
  }

 private:
  std::function<void()> refresh_;
};

// "Camera": "Default camera" (the empty id), then each camera by its name.
// A stored camera that isn't connected selects no row and stays stored.
// Without any camera, or when turning it on found none (`refused`), the
// status says so.
QComboBox* addCameraPicker(SettingsForm& form, RecordingService& recording, QFormLayout* section,
                           std::shared_ptr<bool> refused) {
  auto* picker = new QComboBox;
  picker->setObjectName(QStringLiteral("cameraDevice"));
  section->addRow(QObject::tr("Camera"), picker);
  QLabel* none = SettingsForm::captionLabel(
      QString::fromStdString(CameraPermission::status(CameraAuthorization::restricted).text), MakerPalette::warning);
  none->setObjectName(QStringLiteral("noCamera"));
  none->setWordWrap(true);
  section->addRow(none);
  auto found = std::make_shared<bool>(true);
  auto select = [picker](const CapturePreferences& p) {
    QSignalBlocker block(picker);
    picker->setCurrentIndex(picker->findData(QString::fromStdString(p.recording.camera.deviceID)));
  };
  auto list = [&form, picker, found, select](const RecordingService::Cameras& cameras) {
    QSignalBlocker block(picker);
    picker->clear();
    picker->addItem(QObject::tr("Default camera"), QString());
    for (const auto& [id, name] : cameras) picker->addItem(QString::fromStdString(name), QString::fromStdString(id));
    select(form.preferences());
    *found = !cameras.empty();
    form.redraw();
  };
  // Until the answer comes the default camera is the one choice.
  picker->addItem(QObject::tr("Default camera"), QString());
  // Asked when the picker shows, not when Settings opens, and off the GUI
  // thread: opening the devices may take long.
  new CameraPickerRefresh(*picker, [&recording, picker, list] { recording.askCameras(picker, list); });
  form.follow(select);
  form.showWhen(section, none, [found, refused](const CapturePreferences& p) {
    return (p.recording.camera.enabled && !*found) || *refused;
  });
  QObject::connect(picker, &QComboBox::activated, &form, [&form, picker](int index) {
    if (index < 0) return;
    std::string id = picker->itemData(index).toString().toStdString();
    form.change([&id](CapturePreferences& p) { p.recording.camera.deviceID = id; });
  });
  return picker;
}

}  // namespace

void addRecordingCameraTrimExportSections(SettingsForm& form, RecordingService& recording) {
  QFormLayout* camera = form.section(QObject::tr("Camera"));
  // Turned on through the recording service, which leaves it off where there is no camera.
  auto* show = new QCheckBox(QObject::tr("Show the camera while recording"));
  show->setObjectName(QStringLiteral("showCamera"));
  camera->addRow(show);
  form.follow([show](const CapturePreferences& p) {
    QSignalBlocker block(show);
    show->setChecked(p.recording.camera.enabled);
  });
  auto refused = std::make_shared<bool>(false);
  // Ticked at once; the answer, once the cameras are asked, unticks it again
  // where there is none.
  QObject::connect(show, &QCheckBox::toggled, &form, [&form, &recording, show, refused](bool wanted) {
    recording.setCamera(wanted, [&form, alive = QPointer<QCheckBox>(show), refused](CameraAuthorization answer) {
      if (!alive) return;
      *refused = answer == CameraAuthorization::restricted;
      form.redraw();
    });
  });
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
  QComboBox* device = addCameraPicker(form, recording, camera, refused);
  for (QWidget* row : {shape, size, corner, device}) form.showWhen(camera, row, on);
  // Where the desktop places windows itself the bubble is drawn into the
  // video, and there is no window to drag.
  if (recording.abilities().withheld(DesktopAbility::windowPlacement))
    form.caption(camera, QObject::tr("A bubble with your camera in a corner of what you record, in the video. The "
                                     "camera is on only while recording."));
  else
    form.caption(camera, QObject::tr("A bubble with your camera in a corner of what you record, in the video. Drag it "
                                     "to another corner while recording. The camera is on only while recording."));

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
