// Before-and-after pairs of two recent screenshots: one still image or a
// looping GIF, written as a new file beside the after capture.
#include <algorithm>
#include <cmath>

#include "App/Agents/AgentController.h"
#include "App/History/HistoryService.h"
#include "App/Agents/AgentFailure.h"
#include "App/Shell/AppState.h"
#include "Imaging/BackingScale.h"
#include "Core/Agents/AgentEdits.h"
#include "Core/Agents/AgentTargets.h"
#include "Core/Base/FilePath.h"
#include "Core/Pairs/PairLayout.h"
#include "Core/Pairs/PairOutput.h"
#include "Core/Pairs/PairPicker.h"
#include "Core/Pairs/PairStyle.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/PairRenderer.h"

namespace pictrove {

// Builds one picture or GIF from two screenshots. pairFile turns a label or a path into a file,
// preparePair resolves both sides and refuses a pair of one and the same file, and performPair
// returns the work that loads, redacts, lays out and writes. The plan carries the after file as
// input and the before file as pairBefore, and the result takes its name and default folder from
// the after file. A still image is remembered as a capture once the answer is out; a GIF isn't.
std::filesystem::path AgentController::pairFile(const PairInput& input) {
  if (const auto* label = std::get_if<AgentCaptureLabel>(&input.value)) {
    // Uses captureLabel rather than label, so a label on an entry's copy counts when the entry's
    // own file has none.
    auto labelOf = [this](const HistoryEntry& entry) { return captureLabel(entry); };
    auto entry = PairPicker::newest(*label, uses_.history.history().entries, labelOf);
    // No entry with the label and an entry without a usable file both end in the same message.
    auto url = entry ? uses_.history.file(*entry) : std::nullopt;
    if (!url) {
      std::string word(toString(*label));
      throw AgentFailure(AgentExitCode::usage, "There is no capture labelled " + word +
                                                   " yet. Take one with same-area --label " + word + ".");
    }
    return *url;
  }
  const std::string& path = std::get<std::string>(input.value);
  // As for edits, the path has to be a recent capture before its existence is looked at.
  if (!isRecentCapture(path))
    throw AgentFailure(AgentRefusal::Kind::pairOutsideHistory);
  if (!isFile(path)) throw AgentFailure(AgentExitCode::usage, FilePath::lastComponent(path) + " doesn't exist anymore.");
  // A file of unknown kind gives an empty optional, which is unequal to screenshot, so it is
  // refused along with recordings.
  if (AgentEdits::kind(path) != CaptureKind::screenshot)
    throw AgentFailure(AgentRefusal::Kind::pairKind);
  return path;
}

// Resolves before and then after, so if both are wrong the error is about the before side. The
// setting is checked first, ahead of any look at the history.
AgentPlan AgentController::preparePair(const PairInput& before, const PairInput& after) {
  if (!uses_.state.preferences().beforeAfterPairs)
    throw AgentFailure(AgentRefusal::Kind::pairsOff);
  std::filesystem::path beforeFile = pairFile(before);
  std::filesystem::path afterFile = pairFile(after);
  // Compared in standardized form, so two spellings of one path don't pass as two captures.
  if (FilePath::standardized(beforeFile.string()) == FilePath::standardized(afterFile.string()))
    throw AgentFailure(AgentRefusal::Kind::samePair);
  AgentPlan plan;
  plan.target = "Before: " + beforeFile.filename().string() + ". After: " + afterFile.filename().string() + ".";
  plan.input = afterFile;
  plan.pairBefore = beforeFile;
  return plan;
}

// Checks that the command and plan really hold a pair, then returns work with its own copies of
// all it needs, including the Pair, which the pointer only borrows from the command.
AgentController::Work AgentController::performPair(const AgentCommand& command, const AgentPlan& plan) {
  const auto* pair = std::get_if<AgentAction::Pair>(&command.action.value);
  if (pair == nullptr || !plan.pairBefore || !plan.input)
    throw AgentFailure(AgentRefusal::Kind::nothingToPair);
  return [this, command, pair = *pair, beforeFile = *plan.pairBefore, afterFile = *plan.input, now = hooks_.now(),
          imageQuality = uses_.state.preferences().imageQuality](const std::stop_token&) -> Performed {
    auto beforeImage = ImageExporter::load(beforeFile);
    // The after image is loaded only if the before image opened, so the one check below covers
    // both and the dereferences that follow hold.
    auto afterImage = beforeImage ? ImageExporter::load(afterFile) : std::nullopt;
    if (!afterImage) throw AgentFailure(AgentExitCode::failed, "Couldn't open both captures.");
    const double beforeScale = BackingScale::of(*beforeImage), afterScale = BackingScale::of(*afterImage);

    // Each picture is redacted by itself, at its own scale and full size, before the layout
    // shrinks or moves anything.
    Redaction before = redacted(*beforeImage, beforeScale, command.redact);
    Redaction after = redacted(*afterImage, afterScale, command.redact);
    std::optional<std::int64_t> hiddenAreas;
    // A side without a count adds zero, so 2 and none give 2. Without redaction the total stays
    // empty.
    if (command.redact) hiddenAreas = before.hiddenAreas.value_or(0) + after.hiddenAreas.value_or(0);

    // Measured on the redacted pictures, as these are what gets drawn.
    const Size beforeSize{double(before.image.width()), double(before.image.height())};
    const Size afterSize{double(after.image.width()), double(after.image.height())};
    const std::string base = PairOutput::baseName(afterFile.filename().string());
    const std::filesystem::path folder = afterFile.parent_path();

    Performed performed;
    AgentResult& result = performed.result;
    result = AgentResult("pair");
    result.date = now;
    result.redacted = command.redact;
    result.hiddenAreas = hiddenAreas;

    if (pair.gif) {
      PairLayout layout = PairLayout::alternating(beforeSize, afterSize, PairLayout::maximumGIFSide);
      std::filesystem::path url = destination(command.out, folder, base, "gif", {"gif"});
      // On success the variant holds the number of frames written, which goes into the note below.
      auto written = PairRenderer::writeGIF(PairRenderer::frames(before.image, after.image, layout), url,
                                            PairStyle::gifFrameDelay);
      if (auto* error = std::get_if<PairRenderError>(&written)) throw *error;
      result.file = url.string();
      // The canvas can have fractions of a pixel while the result holds whole ones; 640.7 is
      // reported as 640.
      result.width = static_cast<std::int64_t>(std::trunc(layout.canvas.width));
      result.height = static_cast<std::int64_t>(std::trunc(layout.canvas.height));
      result.note = std::to_string(std::get<int>(written)) + " frames, 1.2 seconds each, looping.";
      result.markdown = PairOutput::markdown(url.string(), true);
      // Returns without a kind and without afterAnswer, so the GIF isn't remembered among the
      // captures.
      return performed;
    }

    PairLayout layout = PairLayout::make(beforeSize, afterSize, pair.arrangement, PairLayout::maximumSide);
    auto image = PairRenderer::render(before.image, after.image, layout);
    if (!image) throw AgentFailure(AgentExitCode::failed, "Couldn't draw the before and after image.");
    std::filesystem::path url = destination(command.out, folder, base, "png", imageExtensions());
    // The name decides the format, with PNG for an extension that names none.
    ImageFormat format =
        AgentTargets::imageFormat(FilePath::extension(url.filename().string())).value_or(ImageFormat::png);
    // The smaller scale is used for the joined image: captures at 2 and 1 give a file at 1.
    writeImage(*image, url, format, imageQuality, std::min(beforeScale, afterScale));

    result.file = url.string();
    result.kind = CaptureKind::screenshot;
    result.width = image->width();
    result.height = image->height();
    result.note = layout.stacked ? "Stacked." : "Side by side.";
    result.markdown = PairOutput::markdown(url.string(), false);
    // The size is copied into the capture because image ends with the closure, before this runs.
    performed.afterAnswer = [this, url, now, width = image->width(), height = image->height()] {
      rememberCapture(url, CaptureKind::screenshot, now, width, height);
    };
    return performed;
  };
}

}  // namespace pictrove
