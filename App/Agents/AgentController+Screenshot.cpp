// Screenshots for agents: a window, an area, a display or the last area,
// taken without any picker, redacted unless asked otherwise, always a new file.
#include <QColor>

#include "App/Agents/AgentController.h"
#include "App/Agents/AgentFailure.h"
#include "App/Shell/AppState.h"
#include "Core/Agents/AgentTargets.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Base/FilePath.h"
#include "Core/Settings/FilenamePattern.h"
#include "Core/Settings/PaddingBackground.h"
#include "Core/Base/Rounding.h"
#include "Imaging/ImageCompositing.h"
#include "Imaging/ImageExporter.h"
#include "Platform/ScreenBackend.h"
#include "Platform/SoundPlayer.h"

namespace pictrove {

namespace {

GrabbedImage grabbed(GrabResult grab) {
  if (auto* error = std::get_if<CaptureError>(&grab)) throw AgentFailure(AgentExitCode::failed, error->message());
  return std::get<GrabbedImage>(std::move(grab));
}

}  // namespace

AgentController::Work AgentController::screenshot(const AgentCommand& command, const AgentPlan& plan) {
  const Date started = hooks_.now();
  const CapturePreferences settings = uses_.state.preferences();

  QImage image;
  double scale = 1;
  if (plan.window) {
    GrabbedImage shot = grabbed(uses_.screen.grabWindow(plan.window->id, settings.windowShadow));
    times_.mark("grabbed");
    image = shot.image;
    scale = shot.scale;
    auto padding = static_cast<int>(Rounding::roundedInt(double(settings.windowPadding) * scale));
    if (padding >= 1) {
      std::optional<QColor> background;
      if (auto c = rgba(settings.windowPaddingBackground))
        background = QColor::fromRgbF(float((*c)[0]), float((*c)[1]), float((*c)[2]), float((*c)[3]));
      if (auto padded = ImageCompositing::pad(image, padding, background)) image = *padded;
    }
  } else if (plan.display && plan.rect) {
    // Never the pointer, whatever the screenshot settings say.
    GrabbedImage shot = grabbed(hooks_.grabDisplay(*plan.display));
    times_.mark("grabbed");
    scale = plan.display->scale;
    auto pixels = CaptureGeometry::pixelRect(*plan.rect, scale, plan.display->pixelSize());
    auto cut = pixels ? ImageCompositing::crop(shot.image, *pixels) : std::nullopt;
    if (!cut) throw AgentFailure(AgentExitCode::failed, "The area couldn't be cut out of the screen.");
    // A whole display is the grab itself: copying it would cost more than
    // encoding it. A part is copied, so that the rest of the grab goes.
    image = cut->size() == shot.image.size() ? shot.image : cut->copy();
    times_.mark("cropped");
  } else {
    throw AgentFailure(AgentRefusal::Kind::nothingToCapture);
  }

  FilenamePattern::Context context{CaptureKind::screenshot, plan.mode, plan.windowApp, started, hooks_.timeZone(),
                                   std::nullopt};
  std::string base = FilenamePattern(settings.filenamePattern).baseName(context);
  std::filesystem::path folder = settings.saveFolder(uses_.paths.saveFolders);

  // The grab is taken; the rest reads no screen and waits on the disk.
  return [this, command, image, scale, settings, started, base, folder](const std::stop_token&) -> Performed {
    Performed performed;
    Redaction shared = redacted(image, scale, command.redact, &performed.marks);

    std::string extension(info(settings.imageFormat).fileExtension);
    std::filesystem::path url = destination(command.out, folder, base, extension, imageExtensions());
    ImageFormat format =
        AgentTargets::imageFormat(FilePath::extension(url.filename().string())).value_or(settings.imageFormat);
    writeImage(shared.image, url, format, settings.imageQuality, scale, &performed.marks);

    const auto* same = std::get_if<AgentAction::SameArea>(&command.action.value);
    AgentResult result(command.action.name());
    result.file = url.string();
    result.kind = CaptureKind::screenshot;
    result.width = shared.image.width();
    result.height = shared.image.height();
    result.date = started;
    result.redacted = command.redact;
    result.hiddenAreas = shared.hiddenAreas;
    if (same) result.label = same->label;
    performed.result = result;
    performed.picture = shared.image;
    // The file is complete; the label, the sound and the history follow the
    // answer, on the GUI thread.
    std::optional<AgentCaptureLabel> label;
    if (same) label = same->label;
    performed.afterAnswer = [this, url, started, label, playSound = settings.playSound, width = shared.image.width(),
                             height = shared.image.height()] {
      if (label) setLabel(*label, url);
      if (playSound) uses_.sound.play(SoundPlayer::Sound::screenCapture);
      rememberCapture(url, CaptureKind::screenshot, started, width, height);
      times_.mark("remembered");
    };
    return performed;
  };
}

}  // namespace pictrove
