// Delivery of a new screenshot by the after-capture plan, and what other
// features do with a delivered capture.
#include "App/Capture/CaptureService.h"
#include "App/Capture/HeldForSaveFolder.h"

#include <algorithm>

#include <QDesktopServices>
#include <QImageReader>
#include <QTimer>
#include <QUrl>

#include "App/AI/AIController.h"
#include "App/Beautify/BeautifyService.h"
#include "App/Capture/ScreenshotFile.h"
#include "App/Capture/ScreenshotUnderWay.h"
#include "App/Editor/EditorOpener.h"
#include "App/History/HistoryService.h"
#include "App/QuickAccess/QuickAccessController.h"
#include "App/QuickAccess/QuickAccessPresenter.h"
#include "App/Repro/ReproController.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/SendToAgent/SendToAgentService.h"
#include "App/Shell/Alerts.h"
#include "App/Shell/AppState.h"
#include "App/Shell/ShellWindows.h"
#include "Background/Background.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/Sentence.h"
#include "Core/Settings/AfterCaptureRouting.h"
#include "Core/Settings/FilenamePattern.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/ImageExporter.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/Linux/Files/FileMove.h"
#include "Platform/SoundPlayer.h"

namespace pictrove {

namespace {

bool exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string writeFailedSentence(const std::string& description) {
  return ImagingError::writeFailed(description).message();
}

// The problem, then where the capture that was kept is and, when it waits
// for the save folder, that it goes there as soon as it can.
std::string keptSentence(const std::string& problem, const std::filesystem::path& file,
                         const std::optional<std::filesystem::path>& until) {
  return Sentence::ended(problem) + " It's kept in " + file.string() +
         (until ? " until " + until->string() + " can take it." : ".");
}

}  // namespace

void CaptureService::deliverScreenshot(const QImage& captured, double capturedScale, CaptureMode mode,
                                 const std::optional<std::string>& appName) {
  NewScreenshot shot;
  std::tie(shot.image, shot.scale) = uses_.beautify.beautifiedAutomatically(captured, capturedScale);
  shot.mode = mode;
  shot.appName = appName;
  shot.date = hooks_.now();
  // The switch first: a screenshot without smart names never wakes the AI.
  if (preferences().ai.smartNames && uses_.ai.canRun(AIFeature::smartNames)) return writeWhenNamed(std::move(shot));
  writeScreenshot(shot, true);
}

void CaptureService::writeScreenshot(const NewScreenshot& shot, bool handOn) {
  const CapturePreferences& settings = preferences();
  auto underWay = std::make_shared<ScreenshotUnderWay>();
  underWay->plan = AfterCaptureRouting::plan(CaptureKind::screenshot, settings);
  const AfterCapturePlan& plan = underWay->plan;
  underWay->handOn = handOn;
  // Taken now: the next capture notes its own front window before this
  // one has a file.
  underWay->context = shot.waitedForName ? shot.context : uses_.sendToAgent.takePending();
  // At quit no card will show, so none holds the file.
  const bool showsCard = plan.showQuickAccess && handOn;

  FilenamePattern::Context context{CaptureKind::screenshot, shot.mode, shot.appName, shot.date, hooks_.timeZone(),
                                   shot.smartName};
  ScreenshotFile::Order order;
  order.image = shot.image;
  order.scale = shot.scale;
  order.format = settings.imageFormat;
  order.quality = settings.imageQuality;
  order.base = FilenamePattern(settings.filenamePattern).baseName(context);
  order.extension = std::string(info(settings.imageFormat).fileExtension);
  // Saved, held for its card (or because there is no history), or kept
  // straight in the history folder.
  if (plan.saveToFolder) order.folder = settings.saveFolder(uses_.paths.saveFolders);
  else if (!showsCard && settings.keepHistory) order.folder = uses_.paths.historyFolder();
  order.privateFolder = !plan.saveToFolder;
  order.paths = uses_.paths;
  // Only the cards show the thumbnail.
  if (showsCard && uses_.windows.quickAccess != nullptr) order.thumbnailPixels = QuickAccessController::thumbnailPixels(shot.scale);
  order.forClipboard = handOn && plan.copy;

  underWay->shot = shot;
  underWay->shot.image = QImage();
  underWay->pixelSize = {double(shot.image.width()), double(shot.image.height())};
  screenshotsUnderWay_.push_back(underWay);
  // A file for the save folder goes there while its thumbnail and the
  // clipboard's bytes are still being made: the writing thread starts its
  // move as soon as it is whole, and the GUI thread hears of it after.
  auto moving = [this, underWay] { screenshotMoving(underWay); };
  auto moved = [this, underWay] { screenshotPlaced(underWay); };
  // One lane, so that files are named and remembered in the order taken.
  Background::run(
      Background::lane("Screenshots"), this,
      [order = std::move(order), underWay, moving, moved](const Background::Token& token) {
        underWay->made(ScreenshotFile::write(order, [&](const ScreenshotFile::Placing& placing) {
          underWay->spooled(placing);
          if (!underWay->claimMove()) return;
          token.post(moving);
          Background::run(Background::lane(savingLane), [underWay, paths = order.paths, token, moved] {
            underWay->place(paths);
            token.post(moved);
          });
        }));
      },
      [this, underWay] {
        underWay->written = true;
        if (!underWay->placing && underWay->waitsForPlace()) placeScreenshot(underWay, true);
        else if (!underWay->placing || underWay->placed) screenshotMade(underWay);
      });
}

void CaptureService::placeScreenshot(const std::shared_ptr<ScreenshotUnderWay>& underWay, bool answer) {
  if (!underWay->claimMove()) return;
  auto work = [underWay, paths = uses_.paths] { underWay->place(paths); };
  // One after another too, in the order taken, on a lane of their own: a
  // save folder that doesn't answer holds up only the moves.
  if (!answer) return Background::run(Background::lane(savingLane), std::move(work));
  screenshotMoving(underWay);
  Background::run(Background::lane(savingLane), this, std::move(work), [this, underWay] { screenshotPlaced(underWay); });
}

void CaptureService::screenshotMoving(const std::shared_ptr<ScreenshotUnderWay>& underWay) {
  underWay->placing = true;
  // A save folder whose disk is slow to answer holds the card back: the
  // person hears what it waits for.
  std::weak_ptr<ScreenshotUnderWay> waiting = underWay;
  QTimer::singleShot(slowSavingNotice, this, [this, waiting] {
    std::shared_ptr<ScreenshotUnderWay> shot = waiting.lock();
    if (!shot || shot->placed || std::find(screenshotsUnderWay_.begin(), screenshotsUnderWay_.end(), shot) ==
                                     screenshotsUnderWay_.end())
      return;
    const QString folder = QString::fromStdString(FilePath::abbreviatingHome(
        preferences().saveFolder(uses_.paths.saveFolders).string(), uses_.paths.home.string()));
    uses_.toast.show(tr("Saving the screenshot in %1\u2026 Its disk is slow to answer; the screenshot shows once "
                        "it's there.")
                         .arg(folder),
                     QStringLiteral("clock"), slowSavingNoticeSeconds);
  });
}

void CaptureService::screenshotPlaced(const std::shared_ptr<ScreenshotUnderWay>& underWay) {
  underWay->placed = true;
  if (underWay->written) screenshotMade(underWay);
}

void CaptureService::screenshotMade(const std::shared_ptr<ScreenshotUnderWay>& underWay) {
  auto found = std::find(screenshotsUnderWay_.begin(), screenshotsUnderWay_.end(), underWay);
  if (found == screenshotsUnderWay_.end()) return;  // taken at quit
  screenshotsUnderWay_.erase(found);
  // A newer screenshot whose file is made takes the clipboard straight
  // after: offering this one too would only hold the windows for the
  // display server.
  if (std::any_of(screenshotsUnderWay_.begin(), screenshotsUnderWay_.end(), [](const auto& later) {
        return later->handOn && later->plan.copy && later->madeFile();
      }))
    underWay->plan.copy = false;
  if (!screenshotWritten(*underWay, underWay->take(), underWay->handOn)) Q_EMIT screenshotWrittenOrFailed();
}

void CaptureService::whenScreenshotsWritten(QObject* context, std::function<void()> done) {
  if (screenshotsUnderWay_.empty() && screenshotWindowsToOpen_ == 0) {
    done();
    return;
  }
  // The lane answers in the order taken, so the newest one gone means all of
  // them are.
  auto last = screenshotsUnderWay_.back();
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(this, &CaptureService::screenshotWrittenOrFailed, context,
                        [this, last = std::move(last), connection, done = std::move(done)] {
                          if (std::find(screenshotsUnderWay_.begin(), screenshotsUnderWay_.end(), last) !=
                                  screenshotsUnderWay_.end() ||
                              screenshotWindowsToOpen_ > 0)
                            return;
                          disconnect(*connection);
                          done();
                        });
}

void CaptureService::writeScreenshotsUnderWay() {
  const auto deadline = std::chrono::steady_clock::now() + quitSavingWait;
  for (const auto& underWay : std::exchange(screenshotsUnderWay_, {})) {
    // Made on our own disk first, which answers; only the move may wait.
    underWay->waitForWrite();
    if (underWay->waitsForPlace() && !underWay->placing) placeScreenshot(underWay, false);
    if (auto file = underWay->takeBy(deadline)) screenshotWritten(*underWay, std::move(*file), false);
  }
}

void CaptureService::placeLeftScreenshots() {
  heldForSaveFolder_->resume();
  // Listed on the screenshots' lane before any capture of this run reaches
  // the saving folder.
  Background::run(
      Background::lane("Screenshots"), this, [paths = uses_.paths] { return ScreenshotFile::leftInSavingFolder(paths); },
      [this](std::vector<std::filesystem::path> left) {
        if (left.empty()) return;
        const std::filesystem::path folder = preferences().saveFolder(uses_.paths.saveFolders);
        struct Moved {
          std::vector<std::pair<std::filesystem::path, Size>> placed;
          std::vector<std::filesystem::path> kept;
          std::optional<std::string> reason;
        };
        auto told = std::make_shared<bool>(false);
        QTimer::singleShot(leftSavingWait, this, [this, told, left, folder] {
          if (!std::exchange(*told, true)) tellLeftScreenshots(left, folder, std::nullopt);
        });
        auto work = [left, folder] {
          Moved moved;
          for (const std::filesystem::path& file : left) {
            auto target = ScreenshotFile::moveLeftInto(file, folder);
            if (auto* error = std::get_if<std::error_code>(&target)) {
              moved.kept.push_back(file);
              moved.reason = error->message();
              continue;
            }
            ScreenshotFile::leaveSavingFolder(file);
            const std::filesystem::path& placed = std::get<std::filesystem::path>(target);
            const QSize size = QImageReader(QString::fromStdString(placed.string())).size();
            moved.placed.emplace_back(placed, Size{double(std::max(size.width(), 0)), double(std::max(size.height(), 0))});
          }
          return moved;
        };
        Background::run(Background::lane(savingLane), this, std::move(work), [this, told, folder](Moved moved) {
          // In the history as they would have been, had the last run moved them.
          for (const auto& [file, size] : moved.placed) {
            CaptureItem item;
            item.id = Uuid::random();
            item.url = file;
            item.kind = CaptureKind::screenshot;
            item.isSaved = true;
            item.pixelSize = size;
            uses_.history.remember(item.historyEntry(hooks_.now()));
          }
          // Answered in time: the wait says nothing more.
          if (!std::exchange(*told, true)) tellLeftScreenshots(moved.kept, folder, moved.reason);
        });
      });
}

void CaptureService::tellLeftScreenshots(const std::vector<std::filesystem::path>& kept,
                                         const std::filesystem::path& folder, const std::optional<std::string>& reason) {
  if (kept.empty()) return;
  const QString to = QString::fromStdString(folder.string());
  const QString why = reason ? tr(": %1").arg(QString::fromStdString(*reason)) : tr(", which doesn't answer");
  const std::string sentence =
      kept.size() == 1
          ? tr("Pictrove ended before a screenshot reached %1%2. It's kept in %3.")
                .arg(to, why, QString::fromStdString(kept.front().string()))
                .toStdString()
          : tr("Pictrove ended before %1 screenshots reached %2%3. They're kept in %4.")
                .arg(QString::number(kept.size()), to, why, QString::fromStdString(uses_.paths.savingFolder().string()))
                .toStdString();
  uses_.alerts.show(tr("About your screenshot").toStdString(), sentence);
}

bool CaptureService::screenshotWritten(const ScreenshotUnderWay& underWay, ScreenshotFile file, bool handOn) {
  if (file.failure) {
    present(*file.failure);
    return false;
  }
  const std::filesystem::path& url = *file.url;
  const NewScreenshot& shot = underWay.shot;
  const AfterCapturePlan& plan = underWay.plan;
  // Held only until the save folder can take it.
  const bool waits = plan.saveToFolder && file.problem && uses_.paths.isHeld(url);
  if (file.problem)
    present(keptSentence(*file.problem, url,
                         waits ? std::optional(preferences().saveFolder(uses_.paths.saveFolders)) : std::nullopt));
  if (file.folderToFlush)
    Background::run(Background::lane(folderFlushLane), [folder = *file.folderToFlush] { AtomicFile::syncFolder(folder); });

  // A screenshot that waited for its name sounded when it was taken.
  if (!shot.waitedForName && handOn && preferences().playSound)
    uses_.sound.play(SoundPlayer::Sound::screenCapture);
  if (underWay.context) uses_.sendToAgent.captured(url, *underWay.context);
  if (shot.waitedForName && preferences().keepHistory && (shot.smartName || shot.page))
    uses_.ai.namedCaptures[url.string()] = {shot.smartName, shot.page};

  CaptureItem item;
  item.id = Uuid::random();
  item.url = url;
  item.kind = CaptureKind::screenshot;
  item.isSaved = plan.saveToFolder && !file.problem;
  item.pixelSize = underWay.pixelSize;
  item.scale = shot.scale;
  item.thumbnail = std::move(file.thumbnail);

  HistoryEntry entry = item.historyEntry(hooks_.now());
  entry.name = shot.smartName;
  uses_.history.remember(entry);
  if (waits) heldForSaveFolder_->add(item.id, url);
  if (!handOn) return false;
  if (plan.copy) copy(item, std::move(file.png));
  const bool card = plan.showQuickAccess && uses_.windows.quickAccess != nullptr;
  if (!card && !plan.openEditor) return false;
  // The card and the editor in a turn of their own: each waits on the
  // display server, and on a busy one the windows turn in between.
  ++screenshotWindowsToOpen_;
  QMetaObject::invokeMethod(
      this,
      [this, item, card, editor = plan.openEditor] {
        --screenshotWindowsToOpen_;
        if (QuickAccessPresenter* cards = uses_.windows.quickAccess; card && cards != nullptr) cards->show(item);
        if (editor) edit(item);
        Q_EMIT screenshotWrittenOrFailed();
      },
      Qt::QueuedConnection);
  return true;
}

void CaptureService::copy(const CaptureItem& item, QByteArray png) {
  std::function<std::string()> markdown = hooks_.pasteMarkdown(item);
  if (item.kind == CaptureKind::recording) {
    uses_.clipboard.copyFile(item.url);
    return;
  }
  if (png.isEmpty()) png = ScreenshotFile::pngOf(item.url, item.scale);
  if (png.isEmpty()) uses_.clipboard.copyFile(item.url);
  else if (markdown) uses_.clipboard.copyImageWithMarkdown(png, item.url, std::move(markdown));
  else uses_.clipboard.copyImage(png, item.url);
}

void CaptureService::edit(const CaptureItem& item) {
  EditorOpener* editor = uses_.windows.editor;
  if (item.kind == CaptureKind::recording || editor == nullptr) return;
  auto image = ImageExporter::load(item.url);
  if (!image) return;
  std::optional<std::filesystem::path> writeBack;
  if (item.isSaved) writeBack = item.url;
  editor->open(*image, item.scale, writeBack, FilePath::stem(item.url.filename().string()), item.id);
}

std::optional<CaptureItem> CaptureService::save(const CaptureItem& item) {
  if (item.isSaved) return item;
  std::filesystem::path folder = preferences().saveFolder(uses_.paths.saveFolders, item.kind);
  std::string name = item.url.filename().string();
  std::filesystem::path target =
      OutputNaming::uniqueURL(folder, FilePath::stem(name), FilePath::extension(name), exists);
  std::error_code error;
  error = PrivateDirectory::makeMissing(folder);
  FileMove::Outcome moved;
  if (!error) moved = FileMove::withoutReplacing(item.url, target);
  if (error || moved.error) {
    present(writeFailedSentence((error ? error : moved.error).message()));
    return std::nullopt;
  }
  if (moved.originalLeft)
    present(Sentence::ended("The capture was saved, but its held file couldn't be removed: " +
                            moved.originalLeft.message()));
  if (item.kind == CaptureKind::recording) ReproController::carrySidecar(item.url, target, true);
  CaptureItem saved = item;
  saved.url = target;
  saved.isSaved = true;
  uses_.history.remember(saved.historyEntry(hooks_.now()));
  return saved;
}

void CaptureService::discardIfHeld(const CaptureItem& item) {
  // One that waits for the save folder was kept for it, card or none.
  if (item.isSaved || !uses_.paths.isHeld(item.url) || heldForSaveFolder_->waits(item.url)) return;
  std::error_code error;
  std::filesystem::remove(item.url, error);
  if (item.kind == CaptureKind::recording) ReproController::removeSidecar(item.url);
  uses_.history.pruneHistory();
}

void CaptureService::openCaptureFolder() {
  std::filesystem::path folder = preferences().saveFolder(uses_.paths.saveFolders);
  std::error_code error;
  error = PrivateDirectory::makeMissing(folder);
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

}  // namespace pictrove
