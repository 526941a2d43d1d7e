/*
 * Holds two loaded captures and draws, saves and copies them as one image or a switching GIF. Each
 * change of format, layout or order goes through refresh(), which forgets the saved file, draws
 * the preview anew and tells the window through onChange. The copy and show actions all start with
 * save(), which writes a file only if none has been written since the last refresh(), so using
 * several of them in a row shares one file. Failures to save end up in the status text.
 */
#include "App/Pairs/PairSession.h"
#include "App/History/HistoryService.h"

#include <fstream>
#include <iterator>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "App/Pairs/PairService.h"
#include "App/Shell/AppState.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Pairs/PairLayout.h"
#include "Core/Pairs/PairOutput.h"
#include "Core/Pairs/PairStyle.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/BackingScale.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/PairRenderer.h"
#include "Platform/ClipboardWriter.h"

namespace pictrove {

namespace {

// Stored pixels, whatever the image's device pixel ratio: 200 by 100 pixels give 200 by 100.
Size sizeOf(const QImage& image) { return {double(image.width()), double(image.height())}; }

QString tr(const char* text) { return QCoreApplication::translate("PairSession", text); }

}  // namespace

// The constructor draws nothing, so the first refresh() happens here, before the caller has the
// session. onChange isn't set yet, and changed() passes over it.
std::unique_ptr<PairSession> PairSession::make(std::filesystem::path before, std::filesystem::path after,
                                               PairService& pairs) {
  std::optional<QImage> beforeImage = ImageExporter::load(before);
  std::optional<QImage> afterImage = ImageExporter::load(after);
  if (!beforeImage || !afterImage) return nullptr;
  std::unique_ptr<PairSession> session(
      new PairSession(std::move(before), std::move(after), std::move(*beforeImage), std::move(*afterImage), pairs));
  session->refresh();
  return session;
}

PairSession::PairSession(std::filesystem::path before, std::filesystem::path after, QImage beforeImage,
                         QImage afterImage, PairService& pairs)
    : before_(std::move(before)),
      after_(std::move(after)),
      beforeImage_(std::move(beforeImage)),
      afterImage_(std::move(afterImage)),
      pairs_(pairs) {}

void PairSession::changed() {
  if (onChange) onChange();
}

// Choosing the same layout again returns early and so keeps saved_; a refresh() would make the
// next save() write a second file.
void PairSession::setArrangement(PairArrangement arrangement) {
  if (arrangement == arrangement_) return;
  arrangement_ = arrangement;
  refresh();
}

void PairSession::setGIF(bool gif) {
  if (gif == gif_) return;
  gif_ = gif;
  refresh();
}

// saved_ goes first because the file on disk no longer matches what is about to be drawn.
void PairSession::refresh() {
  saved_.reset();
  if (gif_) {
    // The GIF layout has its own size limit and ignores arrangement_. The first frame stands for
    // the whole GIF in the preview; without frames the preview is empty.
    PairLayout layout = PairLayout::alternating(sizeOf(beforeImage_), sizeOf(afterImage_), PairLayout::maximumGIFSide);
    std::vector<QImage> frames = PairRenderer::frames(beforeImage_, afterImage_, layout);
    preview_ = frames.empty() ? std::nullopt : std::optional<QImage>(frames.front());
  } else {
    PairLayout layout =
        PairLayout::make(sizeOf(beforeImage_), sizeOf(afterImage_), arrangement_, PairLayout::maximumSide);
    preview_ = PairRenderer::render(beforeImage_, afterImage_, layout);
  }
  changed();
}

// Paths and images must change places together, or the names in the window would belong to the
// other picture.
void PairSession::swap() {
  std::swap(before_, after_);
  std::swap(beforeImage_, afterImage_);
  refresh();
}

std::optional<std::filesystem::path> PairSession::save() {
  if (saved_) return saved_;
  const CapturePreferences& settings = pairs_.state().preferences();
  std::filesystem::path folder = settings.saveFolder(pairs_.paths().saveFolders);
  // symlink_status looks at the link itself, so a link whose target is gone still counts as a
  // taken name. Following it would report the name as free.
  auto exists = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
  };
  // Named after the capture that is after now, so a swap also changes the name of the next file.
  std::filesystem::path url = OutputNaming::uniqueURL(folder, PairOutput::baseName(after_.filename().string()),
                                                      gif_ ? "gif" : "png", exists);
  // Leaves saved_ empty, so the next call tries again from the start.
  auto fail = [this](const std::string& description) {
    status_ = tr("Couldn't save the pair: %1").arg(QString::fromStdString(description));
    changed();
    return std::nullopt;
  };
  std::error_code folderError;
  folderError = PrivateDirectory::makeMissing(folder);
  if (folderError) return fail(folderError.message());
  if (gif_) {
    // All frames are drawn again here, since refresh() keeps only the first.
    PairLayout layout = PairLayout::alternating(sizeOf(beforeImage_), sizeOf(afterImage_), PairLayout::maximumGIFSide);
    auto written = PairRenderer::writeGIF(PairRenderer::frames(beforeImage_, afterImage_, layout), url,
                                         PairStyle::gifFrameDelay);
    if (auto* error = std::get_if<PairRenderError>(&written)) return fail(std::string(message(*error)));
  } else {
    if (!preview_) return fail(std::string(message(PairRenderError::drawFailed)));
    // The lower scale of the two is written: a capture at 2 beside one at 1 gives 1.
    double scale = std::min(BackingScale::of(beforeImage_), BackingScale::of(afterImage_));
    auto encoded = ImageExporter::encode(*preview_, ImageFormat::png, 0.9, scale);
    if (auto* error = std::get_if<ImagingError>(&encoded)) return fail(error->message());
    if (auto error = ImageExporter::writeNew(std::get<QByteArray>(encoded), url)) return fail(ImageExporter::message(*error));
    // Remembered only once the file is written, so a failed write leaves no entry in the history.
    HistoryEntry entry;
    entry.id = Uuid::random();
    entry.path = url.string();
    entry.kind = CaptureKind::screenshot;
    entry.date = pairs_.hooks().now();
    entry.pixelWidth = preview_->width();
    entry.pixelHeight = preview_->height();
    pairs_.history().remember(entry);
  }
  saved_ = url;
  return saved_;
}

// Offers both the file's bytes under their image type and its URL, so the program pasted into can
// take whichever it understands.
void PairSession::copyForPullRequest() {
  std::optional<std::filesystem::path> file = save();
  if (!file) return;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return;
  auto* data = new QMimeData;
  data->setData(gif_ ? QStringLiteral("image/gif") : QStringLiteral("image/png"), QByteArray::fromStdString(bytes));
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file->string()))});
  // The clipboard takes ownership of the data, so it isn't deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  status_ = tr("Copied. Paste it into the pull request; the file is in %1.")
                .arg(QString::fromStdString(file->parent_path().filename().string()));
  changed();
}

void PairSession::copyMarkdown() {
  std::optional<std::filesystem::path> file = save();
  if (!file) return;
  pairs_.clipboard().copyText(PairOutput::markdown(file->string(), gif_));
  status_ = tr("Copied the Markdown for %1. Attach the file where you paste it.")
                .arg(QString::fromStdString(file->filename().string()));
  changed();
}

// May write the file first. If that fails, save() has already put the reason in the status and
// nothing is shown.
void PairSession::reveal() {
  if (auto file = save()) pairs_.hooks().reveal(*file);
}

}  // namespace pictrove
