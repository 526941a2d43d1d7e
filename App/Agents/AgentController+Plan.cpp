// Plans, the refusals made while planning, the failure answers, redaction and
// where new files go.
#include <cmath>

#include "App/AI/AIController.h"
#include "App/Agents/AgentController.h"
#include "App/Agents/AgentFailure.h"
#include "App/Recording/RecordingController.h"
#include "App/History/HistoryService.h"
#include "App/Shell/AppState.h"
#include "Core/Base/DefaultsStore.h"
#include "Core/AI/AIRouter.h"
#include "Core/Agents/AgentTargets.h"
#include "Core/Agents/AgentUsageError.h"
#include "Core/Base/PrivateDirectory.h"
#include "Platform/DesktopBackend.h"
#include "Core/Capture/CaptureGeometry.h"
#include "Core/Base/FilePath.h"
#include "Core/Capture/RememberedArea.h"
#include "Imaging/ImagingError.h"
#include "Imaging/PairRenderer.h"
#include "Imaging/RecognitionError.h"
#include "Imaging/SensitiveRegionFinder.h"
#include "Platform/Linux/Files/PrivateFolder.h"
#include "Platform/ScreenBackend.h"

namespace pictrove {

namespace {

// The separator goes in front of a word once the text has something in it, so there is none at
// either end: "Files" and "Terminal" with ", " give "Files, Terminal", and an empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& words, const std::string& separator) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : separator) + word;
  return text;
}

// The number people see for a display: its place in the list, 1 when it is not there.
std::int64_t displayNumber(std::uint32_t id, const std::vector<DisplayInfo>& displays) {
  for (std::size_t i = 0; i < displays.size(); ++i)
    if (displays[i].id == id) return std::int64_t(i) + 1;
  return 1;
}

// The first display in the list supplies the primary height, or 0 when the list is empty. An area
// that cannot be placed is thrown as a refusal, so callers go on with a display and a rectangle in
// hand.
AgentTargets::ResolvedArea area(const Rect& requested, const std::vector<DisplayInfo>& displays) {
  double primaryHeight = displays.empty() ? 0 : displays.front().frame.height();
  auto resolved = AgentTargets::resolveArea(requested, displays, primaryHeight);
  if (!resolved) throw AgentFailure(AgentRefusal::Kind::areaOffDisplays);
  return *resolved;
}

// Drops the fraction instead of rounding it, so 1706.67 reads "1706".
std::string wholePoints(double value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

}  // namespace

bool AgentController::canRun(AIFeature feature) const { return uses_.ai.canRun(feature); }

// Works out what the command would act on before anyone is asked, so that the prompt can name it.
// Refusals are thrown; begin() catches them, logs the request as failed and passes the exception
// to failure(). The target text ends up in the prompt and the log, while the window, the display
// with its rectangle, and the entry are what the later steps act on.
AgentPlan AgentController::prepare(const AgentCommand& command) {
  const auto& action = command.action.value;
  const bool takesPicture = std::holds_alternative<AgentAction::Shot>(action) ||
                            std::holds_alternative<AgentAction::SameArea>(action) ||
                            std::holds_alternative<AgentAction::Record>(action);
  if (takesPicture) {
    // A recording the desktop shares apart from its stills is asked for as it starts.
    const bool needsStills =
        !std::holds_alternative<AgentAction::Record>(action) || uses_.desktop.recordsFromStills();
    // Access comes before the busy check, so without it the agent hears noScreenAccess even while
    // something is being recorded. A recording that does not come from stills skips this probe.
    if (needsStills && !uses_.screen.probeGrab()) throw AgentFailure(AgentRefusal::Kind::noScreenAccess);
    const RecordingController& recorder = uses_.recorder;
    // Picking, a countdown and each phase of a recording refuse the request at once; it is not
    // queued until they end.
    if (uses_.state.isPicking() || recorder.isRecording() || recorder.isStarting() || recorder.isProcessing() ||
        hooks_.countingDown())
      throw AgentFailure(AgentRefusal::Kind::busy);
  }
  // Read once, so that the resolved display and the number shown for it come from the same list.
  // Actions that take no picture leave it empty.
  const std::vector<DisplayInfo> displays = takesPicture ? uses_.screen.displays() : std::vector<DisplayInfo>{};

  AgentPlan plan;
  if (const auto* shot = std::get_if<AgentAction::Shot>(&action)) {
    const auto& target = shot->target.value;
    if (const auto* window = std::get_if<AgentShotTarget::Window>(&target)) {
      // No window list to match the name in: say so, rather than "no match"
      // (a Wayland desktop's own window manager may still list them: KWin).
      auto windows = uses_.screen.windowsFrontToBack();
      // Both conditions count: an empty list on a desktop that does not withhold windows goes on
      // to the "No window matches" answer below.
      if (windows.empty() && uses_.desktop.abilities().withheld(DesktopAbility::windowList))
        throw AgentFailure(AgentRefusal::Kind::windowsWithheld);
      auto own = uses_.screen.ownPid();
      auto match = AgentTargets::matchWindow(window->name, windows, own);
      // The apps on screen are named so that the agent can try again with a better name. With
      // Files and Terminal open, the message ends "Windows on screen: Files, Terminal."; with no
      // apps to name, that sentence is left out.
      if (!match) {
        std::string message = "No window matches \u201C" + window->name + "\u201D.";
        auto apps = AgentTargets::windowApps(windows, own);
        if (!apps.empty()) message += " Windows on screen: " + joined(apps, ", ") + ".";
        throw AgentFailure(AgentExitCode::usage, message);
      }
      plan.target = AgentTargets::windowDescription(*match);
      // A set window is what makes screenshot() grab a window; that branch is tried before the
      // display and rectangle, which stay unset here.
      plan.window = match;
      // This name goes into the approval scope in begin() and into the file name pattern, so a
      // window whose app is unknown is approved under "Unknown app".
      plan.windowApp = match->appName.value_or("Unknown app");
      plan.mode = CaptureMode::window;
    } else if (const auto* requested = std::get_if<AgentShotTarget::Area>(&target)) {
      // The text describes the rectangle as the agent asked for it, while the plan keeps the
      // resolved one, which is what gets cut out of the grab.
      auto resolved = area(requested->rect, displays);
      plan.target = AgentAction::areaText(requested->rect, resolved.display.scale) + " on display " +
                    std::to_string(displayNumber(resolved.display.id, displays));
      plan.display = resolved.display;
      plan.rect = resolved.rect;
    } else {
      auto number = std::get<AgentShotTarget::Screen>(target).number;
      DisplayInfo display = AgentTargets::display(number, displays);
      // At scale 1 a logical pixel is a real one, so the text just says pixels: "Display 2, 1920 ×
      // 1080 pixels". A display of 1440 by 900 at scale 2 reads "1440 × 900 logical pixels".
      plan.target = "Display " + std::to_string(number) + ", " + wholePoints(display.frame.width()) + " \u00D7 " +
                    wholePoints(display.frame.height()) + (display.scale == 1 ? " pixels" : " logical pixels");
      plan.display = display;
      plan.rect = display.localBounds();
      plan.mode = CaptureMode::fullScreen;
    }
  } else if (const auto* same = std::get_if<AgentAction::SameArea>(&action)) {
    auto remembered = RememberedArea::load(uses_.defaults);
    auto pointer = CaptureGeometry::display(uses_.screen.pointerLocation(), displays);
    // Having no remembered area and having one that no longer resolves on these displays both end
    // in the same refusal, noAreaYet.
    auto resolved = remembered ? remembered->resolve(displays, pointer) : std::nullopt;
    if (!resolved) throw AgentFailure(AgentRefusal::Kind::noAreaYet);
    plan.target = "The last area (" + AgentAction::areaText(resolved->rect, resolved->display.scale) + " on display " +
                  std::to_string(displayNumber(resolved->display.id, displays)) + ")";
    if (same->label) plan.target += ", labelled " + std::string(toString(*same->label));
    plan.display = resolved->display;
    plan.rect = resolved->rect;
  } else if (const auto* record = std::get_if<AgentAction::Record>(&action)) {
    if (record->area) {
      auto resolved = area(*record->area, displays);
      plan.target = AgentAction::areaText(*record->area, resolved.display.scale) + " on display " +
                    std::to_string(displayNumber(resolved.display.id, displays));
      plan.display = resolved.display;
      plan.rect = resolved.rect;
    } else {
      auto display = CaptureGeometry::display(uses_.screen.pointerLocation(), displays);
      // The pointer may be on none of the listed displays; the first one then stands in, so
      // noDisplay is left for an empty list.
      if (!display && !displays.empty()) display = displays.front();
      if (!display) throw AgentFailure(AgentRefusal::Kind::noDisplay);
      plan.target = "The display with the pointer (display " + std::to_string(displayNumber(display->id, displays)) + ")";
      plan.display = *display;
      plan.rect = display->localBounds();
      plan.mode = CaptureMode::fullScreen;
    }
  } else if (const auto* last = std::get_if<AgentAction::Last>(&action)) {
    const auto& ai = uses_.state.preferences().ai;
    // The two refusals tell a feature that is switched on but cannot run here from one the person
    // has switched off.
    if (last->ocr && !canRun(AIFeature::copyText))
      throw AgentFailure(ai.copyText ? AgentRefusal::Kind::copyTextUnavailable : AgentRefusal::Kind::copyTextOff);
    const HistoryEntry* chosen = nullptr;
    // The first entry that passes wins, in the order the history keeps. Given a deleted
    // screenshot, a recording and a screenshot, a plain request takes the recording, and one that
    // reads text takes the screenshot after it.
    for (const HistoryEntry& entry : uses_.history.history().entries) {
      if (!isFile(entry.path)) continue;
      if (last->ocr && entry.kind != CaptureKind::screenshot) continue;
      chosen = &entry;
      break;
    }
    if (chosen == nullptr) {
      // History being off is checked after the search, so entries that are still there can be
      // used. When nothing was found it is named first, because it explains an empty list better
      // than the other two refusals.
      if (!uses_.state.preferences().keepHistory)
        throw AgentFailure(AgentRefusal::Kind::historyOff);
      if (last->ocr) throw AgentFailure(AgentRefusal::Kind::noScreenshotToRead);
      throw AgentFailure(AgentRefusal::Kind::noCapturesYet);
    }
    // The request is refused; the loop does not go back for an older screenshot. With ocr the
    // entry is a screenshot already, so this concerns plain requests.
    if (chosen->kind == CaptureKind::recording && command.redact)
      throw AgentFailure(AgentRefusal::Kind::lastIsRecording);
    plan.target = FilePath::lastComponent(chosen->path);
    // The entry is copied, since the history may change while the person is deciding.
    plan.entry = *chosen;
  } else if (std::holds_alternative<AgentAction::Search>(action)) {
    if (!canRun(AIFeature::search))
      throw AgentFailure(uses_.state.preferences().ai.search ? AgentRefusal::Kind::searchUnavailable : AgentRefusal::Kind::searchOff);
    plan.target = command.action.target();
  } else if (const auto* edit = std::get_if<AgentAction::Edit>(&action)) {
    // The whole plan is replaced by the one returned, so nothing set on it earlier would survive.
    plan = prepareEdit(edit->edit, edit->input, command);
  } else if (const auto* pair = std::get_if<AgentAction::Pair>(&action)) {
    plan = preparePair(pair->before, pair->after);
  }
  return plan;
}

// Words for the approval prompt; the real path is settled later by destination(). An explicit
// output path comes before everything else, and no value means that the prompt has no place to
// name, as for a search or for a last capture without redaction.
std::optional<std::string> AgentController::destinationText(const AgentCommand& command, const AgentPlan& plan) const {
  const auto& action = command.action.value;
  const std::string home = this->home().string();
  auto shown = [&](const std::string& path) { return FilePath::abbreviatingHome(path, home); };
  if (command.out) return shown(*command.out);
  const CaptureKind kind =
      std::holds_alternative<AgentAction::Record>(action) ? CaptureKind::recording : CaptureKind::screenshot;
  const std::string saveFolder = uses_.state.preferences().saveFolder(uses_.paths.saveFolders, kind).string();
  if (std::holds_alternative<AgentAction::Last>(action)) {
    if (command.redact) return std::string("a redacted copy in a temporary folder");
    return std::nullopt;
  }
  if (std::holds_alternative<AgentAction::Search>(action)) return std::nullopt;
  if (std::holds_alternative<AgentAction::Edit>(action) || std::holds_alternative<AgentAction::Pair>(action)) {
    // Results made from existing files are announced for the folder of the input. A plan without
    // an input falls through to the save folder.
    if (plan.input) return shown(plan.input->parent_path().string());
  }
  return shown(saveFolder);
}

// Rethrows the stored exception to sort it by type, so that handle(), begin() and answer() share
// one set of answers. The pointer must hold an exception, as rethrowing a null one is undefined.
AgentWireResponse AgentController::failure(std::exception_ptr error, bool json, AgentChannel channel) {
  auto answer = [json](AgentExitCode code, const std::string& message) {
    return AgentWireResponse::failure(code, message, json);
  };
  try {
    std::rethrow_exception(error);
  } catch (const AgentFailure& refusal) {
    // A refusal with a kind gets its sentence for the channel the request came by; one without a
    // kind brings its own finished message.
    return answer(refusal.code, refusal.kind ? AgentRefusal::sentence(*refusal.kind, channel) : refusal.message);
  } catch (const AgentUsageError& usage) {
    return answer(AgentExitCode::usage, AgentRefusal::inWordsOf(usage.message(), channel));
  } catch (const ImagingError& imaging) {
    return answer(AgentExitCode::failed, imaging.message());
  } catch (RecognitionError recognition) {
    return answer(AgentExitCode::failed, std::string(message(recognition)));
  } catch (PairRenderError pair) {
    return answer(AgentExitCode::failed, std::string(message(pair)));
  } catch (const std::filesystem::filesystem_error& file) {
    // This has to stand before std::exception, its base class, or it would not be reached. The
    // code's own text is used because what() can also carry the paths involved.
    return answer(AgentExitCode::failed, ImagingError::writeFailed(file.code().message()).message());
  } catch (const std::exception& other) {
    return answer(AgentExitCode::failed, other.what());
  } catch (...) {
    return answer(AgentExitCode::failed, "Something went wrong.");
  }
}

namespace {

// Ends the request when looking fails, so that a picture that could not be checked is not handed
// over as if nothing had been found. Being noreturn, it lets callers read the successful
// alternative straight after it.
[[noreturn]] void cantLook(const std::string& reason) {
  throw AgentFailure(AgentExitCode::failed, "Couldn't look for sensitive info, so nothing was shared. " + reason);
}

}  // namespace

// The text is recognised once and handed to the finder with the image. An error in either step
// ends the request through cantLook(). The marks may be null, in which case this step goes
// untimed.
SensitiveRegionFinder::Findings AgentController::sensitive(const QImage& image, double scale, StageMarks* marks) {
  // Text reading first, then faces, timed apart.
  auto text = SensitiveRegionFinder::readText(image, scale);
  if (marks) marks->mark("text-read");
  if (auto* error = std::get_if<RecognitionError>(&text)) cantLook(std::string(message(*error)));
  auto found = SensitiveRegionFinder::find(std::get<RecognizedText>(text), image, scale, true);
  if (auto* error = std::get_if<RecognitionError>(&found)) cantLook(std::string(message(*error)));
  return std::get<SensitiveRegionFinder::Findings>(std::move(found));
}

AgentController::Redaction AgentController::redacted(const QImage& copy, const SensitiveRegionFinder::Findings& findings,
                                                     double scale, std::optional<Rect> source, StageMarks* marks) {
  auto drawn = SensitiveRegionFinder::redacted(copy, findings, scale, source);
  if (marks) marks->mark("redacted");
  if (auto* failed = std::get_if<RedactionFailed>(&drawn)) cantLook(failed->message());
  const auto& result = std::get<std::optional<SensitiveRegionFinder::Redacted>>(drawn);
  // No drawing means there was nothing to cover, so the copy goes back unchanged with a count of
  // 0. That differs from the overload below, which gives no count when redaction was not asked
  // for.
  if (!result) return {copy, 0};
  return {result->image, result->regions};
}

AgentController::Redaction AgentController::redacted(const QImage& image, double scale, bool redact,
                                                     StageMarks* marks) {
  if (!redact) return {image, std::nullopt};
  return redacted(image, sensitive(image, scale, marks), scale, std::nullopt, marks);
}

std::filesystem::path AgentController::destination(const std::optional<std::string>& out,
                                                   const std::filesystem::path& folder, const std::string& base,
                                                   const std::string& defaultExtension,
                                                   const std::vector<std::string>& allowed) {
  // Both checks take an error code, so a path that cannot be examined counts as "no" and does not
  // throw.
  auto isDirectory = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
  };
  auto exists = [](const std::string& path) {
    std::error_code error;
    // The link itself is examined, not what it points to, so a dangling link still counts as a
    // name that is taken.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
  };
  std::filesystem::path url =
      AgentTargets::destination(out, folder.string(), base, defaultExtension, allowed, isDirectory, exists);
  std::error_code error;
  // The folder is made once the final path is known, because that path decides which parent is
  // needed.
  error = PrivateDirectory::makeMissing(url.parent_path());
  if (error) throw AgentFailure(AgentExitCode::failed, ImagingError::writeFailed(error.message()).message());
  return url;
}

std::optional<std::filesystem::path> AgentController::scratchRoot(std::error_code* why) const {
  std::error_code error;
  std::filesystem::path folder = PrivateFolder::folder(uses_.paths.environment, "Pictrove Agent", error);
  // The reason is written on success too, which clears whatever the caller's variable held.
  if (why != nullptr) *why = error;
  if (error) return std::nullopt;
  return folder;
}

// Picks a fresh random name under the scratch root, so requests do not share a folder. It just
// returns the path; the folder is not created here.
std::filesystem::path AgentController::scratchFolder() const {
  std::error_code error;
  auto folder = scratchRoot(&error);
  if (!folder)
    throw AgentFailure(AgentExitCode::failed,
                       ImagingError::writeFailed("the temporary folder can't be used (" + error.message() + ")")
                           .message());
  return *folder / Uuid::random().string();
}

// Without an age everything in the scratch root goes, as at the start and the end of the app. With
// an age of 600 seconds, an entry changed 599 seconds ago stays and one changed 600 seconds ago
// goes.
void AgentController::removeScratch(std::optional<std::chrono::seconds> age) const {
  auto root = scratchRoot();
  if (!root) return;
  std::error_code error;
  const auto now = std::filesystem::file_time_type::clock::now();
  // The iteration stops at the first error and does not throw, which matters because the
  // destructor calls this too.
  for (std::filesystem::directory_iterator entry(*root, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    if (age) {
      auto changed = std::filesystem::last_write_time(entry->path(), ignored);
      // An entry whose time cannot be read is kept, since its age is unknown.
      if (ignored || now - changed < *age) continue;
    }
    std::filesystem::remove_all(entry->path(), ignored);
  }
}

std::vector<std::string> AgentController::imageExtensions() {
  return {AgentTargets::imageExtensions.begin(), AgentTargets::imageExtensions.end()};
}

std::optional<std::int64_t> AgentController::size(const std::filesystem::path& file) {
  std::error_code error;
  auto bytes = std::filesystem::file_size(file, error);
  // A file that is gone or unreadable gives no size, and rememberCapture() then stores the entry
  // without one.
  if (error) return std::nullopt;
  return static_cast<std::int64_t>(bytes);
}

}  // namespace pictrove
