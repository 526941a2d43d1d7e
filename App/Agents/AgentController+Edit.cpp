// Edits of a recent capture: crop, annotate, redact, resize, compress and
// beautify. The source is never changed; every edit writes a new file.
#include "App/Agents/AgentController.h"
#include "App/Agents/AgentFailure.h"
#include "App/Shell/AppModel.h"
#include "Core/Agents/AgentEdits.h"
#include "Core/Agents/AgentTargets.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Beautify/BeautifyRules.h"
#include "Core/Base/FilePath.h"
#include "Imaging/AgentImageEdits.h"
#include "Imaging/Beautifier.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/RecognitionError.h"

namespace pictrove {

namespace {

// Recordings are compressed by the recording engine, which this build lacks.
const char* const noVideoCompression = "Compressing recordings isn't available in this build of Pictrove.";

}  // namespace

AgentPlan AgentController::prepareEdit(const AgentEdit& edit, const AgentEditInput& input,
                                       const AgentCommand& command) {
  std::filesystem::path file;
  if (input.file) {
    if (!isRecentCapture(*input.file))
      throw AgentFailure(AgentRefusal::Kind::editOutsideHistory);
    if (!isFile(*input.file))
      throw AgentFailure(AgentExitCode::usage, FilePath::lastComponent(*input.file) + " doesn't exist anymore.");
    file = *input.file;
  } else {
    for (const HistoryEntry& entry : model_.history().entries)
      if (isFile(entry.path)) {
        file = entry.path;
        break;
      }
    if (file.empty()) throw AgentFailure(AgentRefusal::Kind::noCapturesYet);
  }

  auto kind = AgentEdits::kind(file.string());
  if (!kind)
    throw AgentFailure(AgentRefusal::Kind::editKind);
  const bool compress = std::holds_alternative<AgentEdit::Compress>(edit.value);
  if (*kind == CaptureKind::recording) {
    if (!compress) throw AgentFailure(AgentRefusal::Kind::recordingEdit);
    if (command.redact)
      throw AgentFailure(AgentRefusal::Kind::recordingRedaction);
    throw AgentFailure(AgentExitCode::failed, noVideoCompression);
  } else if (const auto* beautify = std::get_if<AgentEdit::Beautify>(&edit.value)) {
    // An unknown preset is refused before the person is asked.
    (void)beautify->options.style(model_.preferences().beautify);
  }

  AgentPlan plan;
  plan.target = file.filename().string() + ": " + AgentEdits::describe(edit);
  plan.input = file;
  return plan;
}

AgentController::Work AgentController::performEdit(const AgentEdit& edit, const AgentCommand& command,
                                                   const AgentPlan& plan) {
  if (!plan.input) throw AgentFailure(AgentRefusal::Kind::nothingToEdit);
  const std::filesystem::path input = *plan.input;
  if (AgentEdits::kind(input.string()) == CaptureKind::recording)
    throw AgentFailure(AgentExitCode::failed, noVideoCompression);
  const Date now = model_.now();
  const CapturePreferences preferences = model_.preferences();
  std::optional<BeautifyStyle> style;
  std::optional<QImage> wallpaper;
  if (const auto* beautify = std::get_if<AgentEdit::Beautify>(&edit.value)) {
    style = beautify->options.style(preferences.beautify);
    if (style->background.kind == BeautifyBackground::Kind::wallpaper) wallpaper = model_.desktopPicture();
  }

  return [this, edit, command, input, now, imageFormat = preferences.imageFormat,
          imageQuality = preferences.imageQuality, style, wallpaper]() -> Performed {
    const std::string name = input.filename().string();
    const std::string base = AgentEdits::editedBaseName(FilePath::stem(name), edit);
    const std::filesystem::path folder = input.parent_path();
    const std::string inputExtension = FilePath::extension(name);

    auto loaded = ImageExporter::load(input);
    if (!loaded) throw AgentFailure(AgentExitCode::failed, "Couldn't open " + name + ".");
    QImage image = *loaded;
    double scale = AppModel::scale(image);
    const ImageFormat sourceFormat = AgentTargets::imageFormat(inputExtension).value_or(imageFormat);

    std::string defaultExtension = inputExtension;
    std::optional<std::int64_t> hiddenAreas;
    const auto& value = edit.value;
    if (const auto* crop = std::get_if<AgentEdit::Crop>(&value)) {
      image = AgentImageEdits::crop(image, crop->rect);
    } else if (const auto* annotate = std::get_if<AgentEdit::Annotate>(&value)) {
      image = AgentImageEdits::annotate(image, annotate->marks, annotate->color, scale);
    } else if (const auto* redact = std::get_if<AgentEdit::Redact>(&value)) {
      try {
        auto [redactedImage, count] = AgentImageEdits::redact(image, redact->regions, scale, command.redact);
        image = redactedImage;
        hiddenAreas = count;
      } catch (RecognitionError error) {
        throw AgentFailure(AgentExitCode::failed,
                           "Couldn't look for sensitive info, so nothing was saved. " + std::string(message(error)));
      }
    } else if (const auto* resize = std::get_if<AgentEdit::Resize>(&value)) {
      Size size = AgentEdits::pixelSize(resize->resize, {double(image.width()), double(image.height())});
      image = AgentImageEdits::resize(image, size);
    } else if (std::holds_alternative<AgentEdit::Beautify>(value)) {
      ImageFormat outputFormat = BeautifyRules::outputFormat(*style, sourceFormat);
      ImageFormat fillFormat = outputFormat;
      if (command.out)
        if (auto given = AgentTargets::imageFormat(FilePath::extension(FilePath::lastComponent(*command.out))))
          fillFormat = *given;
      auto rendered = Beautifier::render(image, scale, *style, wallpaper, BeautifyRules::needsOpaqueFill(fillFormat));
      if (!rendered) throw AgentFailure(AgentExitCode::failed, "Couldn't beautify " + name + ".");
      image = rendered->image;
      scale = rendered->scale;
      defaultExtension = std::string(info(outputFormat).fileExtension);
    }

    const bool compress = std::holds_alternative<AgentEdit::Compress>(value);
    if (command.redact && !std::holds_alternative<AgentEdit::Redact>(value)) {
      Redaction shared = redacted(image, scale, true);
      image = shared.image;
      hiddenAreas = shared.hiddenAreas;
    }

    std::filesystem::path url;
    std::int64_t width = image.width(), height = image.height();
    if (compress) {
      const auto& options = std::get<AgentEdit::Compress>(value);
      const bool heic = sourceFormat == ImageFormat::heic;
      url = destination(command.out, folder, base, heic ? "heic" : "jpg", {"jpg", "jpeg", "heic"});
      ImageFormat format = AgentTargets::imageFormat(FilePath::extension(url.filename().string()))
                               .value_or(heic ? ImageFormat::heic : ImageFormat::jpeg);
      std::optional<int> targetBytes;
      if (options.targetMB) targetBytes = static_cast<int>(*options.targetMB * 1'000'000);
      auto compressed = AgentImageEdits::compress(image, format, scale, targetBytes, options.quality);
      if (auto error = ImageExporter::writeNew(compressed.data, url))
        throw AgentFailure(AgentExitCode::failed, ImageExporter::message(*error));
      width = compressed.width;
      height = compressed.height;
    } else {
      url = destination(command.out, folder, base, defaultExtension, imageExtensions());
      ImageFormat format =
          AgentTargets::imageFormat(FilePath::extension(url.filename().string())).value_or(sourceFormat);
      writeImage(image, url, format, imageQuality, scale);
    }

    Performed performed;
    performed.result = AgentResult(command.action.name());
    performed.result.file = url.string();
    performed.result.kind = CaptureKind::screenshot;
    performed.result.width = width;
    performed.result.height = height;
    performed.result.date = now;
    performed.result.redacted = command.redact;
    performed.result.hiddenAreas = hiddenAreas;
    performed.afterAnswer = [this, url, now, width, height] { rememberScreenshot(url, now, width, height); };
    return performed;
  };
}

}  // namespace pictrove
