// Edits of a recent capture: crop, annotate, redact, resize, compress and
// beautify. The source is never changed; every edit writes a new file, and a
// compressed copy only when it is smaller than the capture.
#include "App/Agents/AgentController.h"
#include "App/Agents/AgentFailure.h"
#include "App/Recording/RecordingController.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppState.h"
#include "Imaging/BackingScale.h"
#include "Core/Agents/AgentEdits.h"
#include "Core/Agents/AgentTargets.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Beautify/BeautifyRules.h"
#include "Core/Base/FileMode.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/PrivateDirectory.h"
#include "Imaging/AgentImageEdits.h"
#include "Imaging/Beautifier.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/ImagingError.h"
#include "Imaging/RecognitionError.h"
#include "Platform/Linux/Files/FileMove.h"
#include "Recording/RecordingCompressor.h"

namespace pictrove {

// Carries out an edit in two stages: prepareEdit picks and vets the file without changing
// anything, and performEdit turns the plan into a Work closure that loads, edits and writes.
// Recordings go on to compressRecording, which encodes in a scratch folder and then moves the
// result into place. Settings and the clock are read before a closure is returned, and the closure
// keeps its own copies. A written file comes back in a Performed whose afterAnswer remembers it; a
// compressed copy that isn't smaller ends in unwritten, which has no file and nothing to remember.
AgentPlan AgentController::prepareEdit(const AgentEdit& edit, const AgentEditInput& input,
                                       const AgentCommand& command) {
  std::filesystem::path file;
  if (input.file) {
    // Membership is checked before existence, so a path outside the recent captures gets the same
    // refusal whether or not a file is there.
    if (!isRecentCapture(*input.file))
      throw AgentFailure(AgentRefusal::Kind::editOutsideHistory);
    if (!isFile(*input.file))
      throw AgentFailure(AgentExitCode::usage, FilePath::lastComponent(*input.file) + " doesn't exist anymore.");
    file = *input.file;
  } else {
    // With no file named, the first entry in the history's order whose file is still there is
    // taken; entries whose file is gone are passed over.
    for (const HistoryEntry& entry : uses_.history.history().entries)
      if (isFile(entry.path)) {
        file = entry.path;
        break;
      }
    // Still empty when the history has no entries, and also when none of its files exist.
    if (file.empty()) throw AgentFailure(AgentRefusal::Kind::noCapturesYet);
  }

  auto kind = AgentEdits::kind(file.string());
  if (!kind)
    throw AgentFailure(AgentRefusal::Kind::editKind);
  // Compressing is the one edit a recording takes. The refusals below run from the lasting ones to
  // the passing one, a recorder that is still busy.
  const bool compress = std::holds_alternative<AgentEdit::Compress>(edit.value);
  if (*kind == CaptureKind::recording) {
    if (!compress) throw AgentFailure(AgentRefusal::Kind::recordingEdit);
    if (command.redact)
      throw AgentFailure(AgentRefusal::Kind::recordingRedaction);
    // A finished recording is still being joined, compressed or saved.
    if (uses_.recorder.isProcessing()) throw AgentFailure(AgentRefusal::Kind::recordingBeingSaved);
  } else if (const auto* beautify = std::get_if<AgentEdit::Beautify>(&edit.value)) {
    // An unknown preset is refused before the person is asked.
    (void)beautify->options.style(uses_.state.preferences().beautify);
  }

  AgentPlan plan;
  plan.target = file.filename().string() + ": " + AgentEdits::describe(edit);
  // performEdit works on this path and doesn't choose again, so a capture taken in the meantime
  // can't change which file is edited.
  plan.input = file;
  return plan;
}

// Checks the plan, reads what the edit needs from the application and returns the work. Inside it
// the order matters: find sensitive places, edit, hide them, choose the output name, encode,
// write. A failure at any step throws before the file is remembered.
AgentController::Work AgentController::performEdit(const AgentEdit& edit, const AgentCommand& command,
                                                   const AgentPlan& plan) {
  if (!plan.input) throw AgentFailure(AgentRefusal::Kind::nothingToEdit);
  const std::filesystem::path input = *plan.input;
  if (AgentEdits::kind(input.string()) == CaptureKind::recording) {
    // compressRecording takes the Compress alternative with std::get, which would throw for any
    // other edit, so the rule of prepareEdit is held here too.
    if (!std::holds_alternative<AgentEdit::Compress>(edit.value)) throw AgentFailure(AgentRefusal::Kind::recordingEdit);
    return compressRecording(edit, command, input);
  }
  // Taken before the work starts, and used both as the result's date and as the date the new file
  // is remembered with.
  const Date now = hooks_.now();
  const CapturePreferences preferences = uses_.state.preferences();
  std::optional<BeautifyStyle> style;
  std::optional<QImage> wallpaper;
  if (const auto* beautify = std::get_if<AgentEdit::Beautify>(&edit.value)) {
    style = beautify->options.style(preferences.beautify);
    // The desktop picture is fetched only for a style that shows it; for other backgrounds the
    // optional stays empty.
    if (style->background.kind == BeautifyBackground::Kind::wallpaper) wallpaper = hooks_.desktopPicture();
  }

  // The stop token is left unnamed because an image edit doesn't look at it: once begun, it runs
  // to its end.
  return [this, edit, command, input, now, imageFormat = preferences.imageFormat,
          imageQuality = preferences.imageQuality, style, wallpaper](const std::stop_token&) -> Performed {
    const std::string name = input.filename().string();
    const std::string base = AgentEdits::editedBaseName(FilePath::stem(name), edit);
    const std::filesystem::path folder = input.parent_path();
    const std::string inputExtension = FilePath::extension(name);

    auto loaded = ImageExporter::load(input);
    if (!loaded) throw AgentFailure(AgentExitCode::failed, "Couldn't open " + name + ".");
    QImage image = *loaded;
    double scale = BackingScale::of(image);
    // The capture's own extension decides; the preferred format steps in only where that extension
    // names no known image format.
    const ImageFormat sourceFormat = AgentTargets::imageFormat(inputExtension).value_or(imageFormat);

    std::string defaultExtension = inputExtension;
    // Stays empty unless something below looks for places to hide, so an edit without redaction
    // reports no count rather than zero.
    std::optional<std::int64_t> hiddenAreas;
    const auto& value = edit.value;
    // Sensitive places are found in the capture as it is, at its full size,
    // and drawn onto the edited copy where they fall on it.
    std::optional<SensitiveRegionFinder::Findings> findings;
    // A redact edit is left out because it passes the flag to AgentImageEdits::redact itself and
    // gets one count for everything.
    if (command.redact && !std::holds_alternative<AgentEdit::Redact>(value)) findings = sensitive(image, scale);
    std::optional<Rect> shownArea;
    if (const auto* crop = std::get_if<AgentEdit::Crop>(&value)) {
      // Worked out before the image is replaced, since it needs the uncropped size. The findings
      // refer to the whole capture, and this tells redacted which part of it is left.
      shownArea = AgentEdits::cropRect(crop->rect, {double(image.width()), double(image.height())});
      image = AgentImageEdits::crop(image, crop->rect);
    } else if (const auto* annotate = std::get_if<AgentEdit::Annotate>(&value)) {
      // The marks are drawn first and the hiding comes after the edit, from findings made before
      // any mark covered the picture.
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
      // Only the pixels change here. The scale stays that of the capture and is written to the
      // resized file as well.
      Size size = AgentEdits::pixelSize(resize->resize, {double(image.width()), double(image.height())});
      image = AgentImageEdits::resize(image, size);
    } else if (std::holds_alternative<AgentEdit::Beautify>(value)) {
      ImageFormat outputFormat = BeautifyRules::outputFormat(*style, sourceFormat);
      // The fill has to suit the format really written, which the extension of --out can change.
      // If the style gives PNG but --out ends in .jpg, the fill is decided for JPEG, which has no
      // transparency.
      ImageFormat fillFormat = outputFormat;
      if (command.out)
        if (auto given = AgentTargets::imageFormat(FilePath::extension(FilePath::lastComponent(*command.out))))
          fillFormat = *given;
      // The picture moves onto a background of its own: hidden before it does.
      if (findings) {
        Redaction shared = redacted(image, *findings, scale, std::nullopt);
        image = shared.image;
        hiddenAreas = shared.hiddenAreas;
        // Cleared so that the shared step after the edits doesn't hide again, at places that no
        // longer match once the picture sits on its background.
        findings.reset();
      }
      auto rendered = Beautifier::render(image, scale, *style, wallpaper, BeautifyRules::needsOpaqueFill(fillFormat));
      if (!rendered) throw AgentFailure(AgentExitCode::failed, "Couldn't beautify " + name + ".");
      image = rendered->image;
      // The renderer returns a scale with its picture; the file has to be written with this one,
      // not the capture's.
      scale = rendered->scale;
      defaultExtension = std::string(info(outputFormat).fileExtension);
    }

    const bool compress = std::holds_alternative<AgentEdit::Compress>(value);
    // Reached with findings by crop, annotate, resize and compress. Only a crop has set shownArea.
    if (findings) {
      Redaction shared = redacted(image, *findings, scale, shownArea);
      image = shared.image;
      hiddenAreas = shared.hiddenAreas;
    }

    std::filesystem::path url;
    std::int64_t width = image.width(), height = image.height();
    if (compress) {
      const auto& options = std::get<AgentEdit::Compress>(value);
      const bool heic = sourceFormat == ImageFormat::heic;
      // HEIC stays HEIC by default and everything else becomes JPEG, so a PNG gets a .jpg copy.
      // The extension of the chosen path then has the last word on the format.
      url = destination(command.out, folder, base, heic ? "heic" : "jpg", {"jpg", "jpeg", "heic"});
      ImageFormat format = AgentTargets::imageFormat(FilePath::extension(url.filename().string()))
                               .value_or(heic ? ImageFormat::heic : ImageFormat::jpeg);
      std::optional<int> targetBytes;
      // Decimal megabytes, with the fraction of a byte cut off: 0.5 gives 500,000 bytes.
      if (options.targetMB) targetBytes = static_cast<int>(*options.targetMB * 1'000'000);
      const std::optional<std::int64_t> sourceBytes = size(input);
      AgentImageEdits::Compressed compressed;
      try {
        compressed = AgentImageEdits::compress(image, format, scale, targetBytes, options.quality, sourceBytes);
      } catch (const AgentUsageError&) {
        // Only a byte goal can be out of reach.
        if (targetBytes) throw AgentFailure(AgentRefusal::Kind::imageGoalTooSmall);
        // Without a byte goal the usage error has another cause, so it goes on unchanged with its
        // own message.
        throw;
      }
      // The compressed bytes are still only in memory, so returning here writes no file. If the
      // source's size can't be read, there is nothing to compare with and the copy is written.
      if (sourceBytes)
        if (auto note = AgentEdits::copyNotSmaller(name, *sourceBytes, compressed.data.size(), targetBytes))
          return unwritten(command, CaptureKind::screenshot, now, *note);
      if (auto error = ImageExporter::writeNew(compressed.data, url))
        throw AgentFailure(AgentExitCode::failed, ImageExporter::message(*error));
      // The compressor reports the size of the picture it encoded, which replaces the size
      // measured before it.
      width = compressed.width;
      height = compressed.height;
    } else {
      url = destination(command.out, folder, base, defaultExtension, imageExtensions());
      // The format follows the name the file really gets, so an --out with another image extension
      // converts the picture.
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
    // Handed back instead of run here, so the file is remembered once the answer is out, and not
    // at all if a step above threw.
    performed.afterAnswer = [this, url, now, width, height] {
      rememberCapture(url, CaptureKind::screenshot, now, width, height);
    };
    return performed;
  };
}

// Returns the work that fits a recording under a byte limit. It settles the output name, encodes
// in the scratch folder, compares sizes and only then moves the video beside the recording or to
// --out.
AgentController::Work AgentController::compressRecording(const AgentEdit& edit, const AgentCommand& command,
                                                         const std::filesystem::path& input) {
  const auto& options = std::get<AgentEdit::Compress>(edit.value);
  const Date now = hooks_.now();
  // Decimal megabytes, the bytes truncated.
  const double goal = options.targetMB.value_or(uses_.state.preferences().recording.compressTargetMB);
  // A goal of 9.5 gives 9,500,000 bytes; 64 bits also hold goals beyond 2 GB.
  const auto limit = static_cast<std::int64_t>(goal * 1'000'000);
  const std::filesystem::path scratch = scratchFolder();
  return [this, edit, command, input, now, limit, scratch](const std::stop_token& stop) -> Performed {
    const std::string name = input.filename().string();
    const std::string base = AgentEdits::editedBaseName(FilePath::stem(name), edit);
    const std::filesystem::path folder = input.parent_path();
    auto output = [&] { return destination(command.out, folder, base, "mp4", {"mp4"}); };
    // A wrong --out is refused before the encode, not after it.
    std::filesystem::path url = output();

    // The encode happens away from the output, which never holds half a video.
    struct RemoveFolder {
      std::filesystem::path path;
      // Runs on every way out of the closure, thrown errors and the copy that isn't smaller
      // included. The error_code overload keeps a failed removal from throwing out of a
      // destructor.
      ~RemoveFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      }
    } removeFolder{scratch};
    // Comes after the guard is in place, so a folder that was only partly set up is removed too.
    if (std::error_code error = PrivateDirectory::ensure(scratch))
      throw AgentFailure(AgentExitCode::failed, ImagingError::writeFailed(error.message()).message());
    // The stop token goes on to the compressor, as an encode can take long. Failure comes back as
    // a value, and the Result may be taken out only after that case has been ruled out.
    auto compressed = RecordingCompressor::compress(input, limit, scratch, "Compressed.mp4", nullptr, stop);
    if (auto* failure = std::get_if<engine::EngineFailure>(&compressed))
      throw AgentFailure(AgentExitCode::failed, failure->message());
    const auto& result = std::get<RecordingCompressor::Result>(compressed);

    if (auto sourceBytes = size(input))
      if (auto note = AgentEdits::copyNotSmaller(name, *sourceBytes, result.bytes, limit))
        return unwritten(command, CaptureKind::recording, now, *note);

    // A name taken while the encode ran moves the copy on to the next one.
    for (int attempt = 0;; ++attempt) {
      // The move refuses a taken name instead of replacing the file. Only that error leads to
      // another try, with a name asked for anew; after 101 moves, attempts 0 to 100, it gives up.
      FileMove::Outcome moved = FileMove::withoutReplacing(result.url, url);
      if (!moved.error) break;
      if (moved.error != std::errc::file_exists || attempt == 100)
        throw AgentFailure(AgentExitCode::failed, ImagingError::writeFailed(moved.error.message()).message());
      url = output();
    }
    // Encoded privately; beside the recording it is the person's.
    FileMode::makeKept(url);

    Performed performed;
    performed.result = AgentResult(command.action.name());
    performed.result.file = url.string();
    performed.result.kind = CaptureKind::recording;
    performed.result.width = result.width;
    performed.result.height = result.height;
    performed.result.date = now;
    performed.result.redacted = false;
    // Missing the limit is no failure: the copy is kept and the note says why it is larger than
    // asked.
    if (!result.metLimit) performed.result.note = "The recording is too long to fit, so this is the smallest copy.";
    // Width and height are copied because result refers to a local of the closure, which is gone
    // when this runs.
    performed.afterAnswer = [this, url, now, width = result.width, height = result.height] {
      rememberCapture(url, CaptureKind::recording, now, width, height);
    };
    return performed;
  };
}

// The answer for a compression that gained nothing: a success with a note but no file or size.
// afterAnswer is left unset, so nothing is remembered.
AgentController::Performed AgentController::unwritten(const AgentCommand& command, CaptureKind kind, Date now,
                                                      std::string note) {
  Performed performed;
  performed.result = AgentResult(command.action.name());
  performed.result.kind = kind;
  performed.result.date = now;
  performed.result.note = std::move(note);
  return performed;
}

}  // namespace pictrove
