/*
 * Turns the current document into files, clipboard data and drag files. Each of these outputs
 * first copies what it needs into a Picture on the calling thread; a pool thread then renders and
 * encodes from that copy, and the result comes back to the session. Saves also pass through a
 * queue: inTurn() starts one or parks it, didSave() records the file and the saved document, and
 * saveEnded() hands the turn on. Every path out of a save must reach saveEnded(), or the waiting
 * ones never start. Copies and drags change none of that state and skip the queue.
 */
#include "App/Editor/EditorSession.h"
#include "App/History/HistoryService.h"

#include <QCoreApplication>
#include <QTimer>

#include "App/Shell/AppState.h"
#include "Background/Background.h"
#include "Core/Base/AtomicFile.h"
#include "Core/Annotation/EditorKeys.h"
#include "Core/Annotation/EditorSaveFormat.h"
#include "Core/Base/FilePath.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Settings/FilenamePattern.h"
#include "Imaging/AnnotationFont.h"
#include "Imaging/AnnotationRenderer.h"
#include "Imaging/ImageCompositing.h"
#include "Platform/ClipboardWriter.h"
#include "Platform/Linux/Files/PrivateFolder.h"

namespace pictrove {

namespace {

// The document is measured in the image's own pixels, not divided by the scale: an image 2000
// pixels wide at scale 2 gives a document 2000 wide.
AnnotationDocument documentFor(const QImage& image, double scale) {
  return AnnotationDocument({double(image.width()), double(image.height())}, scale, {}, std::nullopt);
}

constexpr std::string_view dragsFolderName = "Pictrove drags";

// Looks at the entry itself and does not follow links, so a link whose target is gone still counts
// as a taken name.
bool fileExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

}  // namespace

// Members are set in the order the header declares them, and several read earlier ones: the editor
// needs the image and scale, the saved document needs the editor, and the base name tests
// `fileURL_` because the parameter has been moved from by then. Keep that order when adding
// fields.
EditorSession::EditorSession(QImage image, double scale, std::optional<std::filesystem::path> fileURL,
                             Uses uses, std::optional<std::string> baseName, std::optional<Uuid> historyID)
    : baseImage_(std::move(image)),
      scale_(scale > 0 ? scale : 1),
      editor_(documentFor(baseImage_, scale_), undoLimit, std::make_shared<AnnotationFont>()),
      fileURL_(std::move(fileURL)),
      savedDocument_(editor_.document()),
      suggestedBaseName_(fileURL_ ? std::nullopt : std::move(baseName)),
      historyID_(historyID),
      uses_(std::move(uses)) {}

std::string EditorSession::title() const {
  if (fileURL_) return fileURL_->filename().string();
  if (suggestedBaseName_) return *suggestedBaseName_;
  return QCoreApplication::translate("EditorSession", "Screenshot").toStdString();
}

// Without a file or a given name the clock is read on each call, so two calls can give different
// names. Callers take the name once and pass it on.
std::string EditorSession::baseName() const {
  if (fileURL_) return FilePath::stem(fileURL_->filename().string());
  if (suggestedBaseName_) return *suggestedBaseName_;
  FilenamePattern::Context context;
  context.kind = CaptureKind::screenshot;
  context.date = uses_.now();
  context.timeZone = uses_.timeZone();
  return FilenamePattern(uses_.state.preferences().filenamePattern).baseName(context);
}

ImageFormat EditorSession::saveFormat() const {
  return EditorSaveFormat::saveFormat(EditorSaveFormat::writeBackFile(fileURL_), uses_.state.preferences().imageFormat);
}

// Observers are told even when `change` altered nothing, and the signal goes out before
// `onChange`, so the toolbar is already up to date when the window's callback runs.
void EditorSession::edit(const std::function<void(AnnotationEditor&)>& change) {
  change(editor_);
  Q_EMIT editorChanged();
  if (onChange) onChange();
}

std::optional<QImage> EditorSession::render() const {
  return AnnotationRenderer::render(editor_.document(), baseImage_, true);
}

namespace {

// What a save renders and encodes: copies, for the thread it runs on.
struct Picture {
  // Copying a QImage shares its pixels until one side writes, so taking the base image along costs
  // little even when it is large.
  AnnotationDocument document;
  QImage base;
  ImageFormat format;
  double quality = 1;
  double scale = 1;
};

// The document as it is now, to be rendered in `format`.
Picture pictureOf(const EditorSession& session, ImageFormat format) {
  return {session.editor().document(), session.baseImage(), format,
          session.uses().state.preferences().imageQuality, session.scale()};
}

// Touches nothing but its argument, which is what lets it run on a pool thread. The rendered image
// comes back beside the bytes because callers need its size or a thumbnail, and a crop makes it
// differ from the base image.
std::variant<std::pair<QImage, QByteArray>, ImagingError> encode(const Picture& picture) {
  auto image = AnnotationRenderer::render(picture.document, picture.base, true);
  if (!image) return ImagingError::emptyImage();
  auto data = ImageExporter::encode(*image, picture.format, picture.quality, picture.scale);
  if (auto* error = std::get_if<ImagingError>(&data)) return *error;
  return std::pair{*image, std::get<QByteArray>(data)};
}

// The folder is made first, since it may have been removed since the file was opened or last
// saved. Whichever step fails first ends the work, and its message goes into the answer.
std::optional<ImageExporter::WriteError> replace(const std::filesystem::path& url, const QByteArray& data) {
  std::error_code error;
  error = PrivateDirectory::makeMissing(url.parent_path());
  if (!error) error = AtomicFile::write(url, std::string_view(data.constData(), std::size_t(data.size())));
  if (error) return ImageExporter::WriteError(ImagingError::writeFailed(error.message()));
  return std::nullopt;
}

}  // namespace

// What a finished write reports back. It carries the document that was rendered, not the one on
// screen, so edits made during the write still count as unsaved afterwards.
struct EditorSession::Written {
  std::filesystem::path url;
  AnnotationDocument document;
  int width = 0, height = 0;
  std::int64_t bytes = 0;
};

// The flag and the queue have no lock: they belong to the session's thread, and only the work
// handed to the pool leaves it.
void EditorSession::inTurn(std::function<void()> start) {
  if (saving_) {
    waiting_.push_back(std::move(start));
    return;
  }
  saving_ = true;
  start();
}

// While saves wait, `saving_` stays true from one to the next. With A, B and C asked in a row, A's
// end starts B, B's end starts C, and only C's end clears the flag. The entry leaves the queue
// before it runs, so the queue holds only saves that have not started.
void EditorSession::saveEnded() {
  if (waiting_.empty()) {
    saving_ = false;
    return;
  }
  auto next = std::move(waiting_.front());
  waiting_.pop_front();
  next();
}

void EditorSession::save(Saved done) {
  inTurn([this, done = std::move(done)]() mutable {
    // Format, folder and write-back file are read once the turn has come, not when the save was
    // asked. A second save queued behind the first of a new capture therefore finds the file the
    // first one made and writes back into it.
    const ImageFormat format = saveFormat();
    Picture picture = pictureOf(*this, format);
    std::filesystem::path folder = uses_.state.preferences().saveFolder(uses_.paths.saveFolders);
    auto writeBack = EditorSaveFormat::writeBackFile(fileURL_);
    using Outcome = std::variant<Written, ImageExporter::WriteError>;
    // The first function runs on the pool and holds copies only; baseName() is called here, before
    // it starts, because it reads the settings and the clock. The second may use the session
    // again.
    Background::run(
        Background::pool(), this,
        [picture = std::move(picture), folder = std::move(folder), writeBack = std::move(writeBack),
         base = baseName()]() -> Outcome {
          auto made = encode(picture);
          if (auto* error = std::get_if<ImagingError>(&made)) return ImageExporter::WriteError(*error);
          auto& [image, data] = std::get<0>(made);
          // The free name is looked for after the slow encoding, right before the write, which
          // keeps short the time in which another program could take it.
          EditorSaveTarget target =
              EditorKeys::saveTarget(writeBack, folder, base, EditorSaveFormat::fileExtension(picture.format),
                                     [&folder](const std::string& name) { return fileExists(folder / name); });
          // A new name goes through writeNew, an existing write-back file through replace(); the
          // two are not interchangeable, as only the latter is meant to overwrite.
          std::optional<ImageExporter::WriteError> failure = target.kind == EditorSaveTarget::Kind::newFile
                                                                 ? ImageExporter::writeNew(data, target.url)
                                                                 : replace(target.url, data);
          if (failure) return *failure;
          return Written{target.url, picture.document, image.width(), image.height(), data.size()};
        },
        [this, done = std::move(done)](Outcome outcome) {
          std::variant<std::filesystem::path, ImageExporter::WriteError> answer;
          if (auto* written = std::get_if<Written>(&outcome)) {
            // The order matters: didSave() sets the file before saveEnded() starts the next save,
            // which reads it. `done` comes last, when isSaving() is already true or false
            // according to whether another save was waiting.
            didSave(*written);
            answer = written->url;
          } else {
            answer = std::get<ImageExporter::WriteError>(outcome);
          }
          saveEnded();
          done(std::move(answer));
        });
  });
}

void EditorSession::save(const std::filesystem::path& url, ImageFormat format, bool replaceExisting,
                         std::function<void(std::optional<ImageExporter::WriteError>)> done) {
  inTurn([this, url, format, replaceExisting, done = std::move(done)]() mutable {
    Picture picture = pictureOf(*this, format);
    using Outcome = std::variant<Written, ImageExporter::WriteError>;
    Background::run(
        Background::pool(), this,
        [picture = std::move(picture), url, replaceExisting]() -> Outcome {
          auto made = encode(picture);
          if (auto* error = std::get_if<ImagingError>(&made)) return ImageExporter::WriteError(*error);
          auto& [image, data] = std::get<0>(made);
          // Without leave to replace, the chosen path is written the way a plain save writes a new
          // name, and a failure there is answered as an error.
          if (auto failure = replaceExisting ? replace(url, data) : ImageExporter::writeNew(data, url)) return *failure;
          return Written{url, picture.document, image.width(), image.height(), data.size()};
        },
        [this, done = std::move(done)](Outcome outcome) {
          std::optional<ImageExporter::WriteError> failure;
          if (auto* written = std::get_if<Written>(&outcome)) didSave(*written);
          else failure = std::get<ImageExporter::WriteError>(outcome);
          saveEnded();
          done(std::move(failure));
        });
  });
}

void EditorSession::didSave(const Written& written) {
  const std::filesystem::path& url = written.url;
  if (fileURL_ != url) {
    fileURL_ = url;
    Q_EMIT fileURLChanged();
  }
  // An unannotated new capture equals its saved document from the start, so the comparison alone
  // would miss its first save; `neverSaved_` makes the signal go out then too.
  if (!(savedDocument_ == written.document) || neverSaved_) {
    savedDocument_ = written.document;
    neverSaved_ = false;
    Q_EMIT savedDocumentChanged();
  }
  // The first save names the entry; later saves update that same entry.
  if (!historyID_) historyID_ = Uuid::random();
  HistoryEntry entry;
  entry.id = *historyID_;
  entry.path = url.string();
  entry.kind = CaptureKind::screenshot;
  entry.date = uses_.now();
  // The size is that of the rendered picture: a capture 1920 wide cropped to 800 is remembered as
  // 800.
  entry.pixelWidth = written.width;
  entry.pixelHeight = written.height;
  entry.bytes = written.bytes;
  uses_.history.remember(entry);
  if (onChange) onChange();
}

void EditorSession::copyToPasteboard(std::function<void(std::optional<ImagingError>)> done) {
  using Outcome = std::variant<std::pair<QImage, QByteArray>, ImagingError>;
  // The picture is taken while the function object is being made, so the clipboard gets the
  // document as it was at the call, whatever is edited meanwhile.
  Background::run(
      Background::pool(), this, [picture = pictureOf(*this, ImageFormat::png)]() -> Outcome { return encode(picture); },
      [this, done = std::move(done)](Outcome made) {
        if (auto* error = std::get_if<ImagingError>(&made)) return done(*error);
        uses_.clipboard.copyImage(std::get<0>(made).second, std::nullopt);
        done(std::nullopt);
      });
}

std::filesystem::path EditorSession::dragsFolder(std::error_code& error) const {
  return PrivateFolder::folder(uses_.paths.environment, dragsFolderName, error);
}

void EditorSession::exportForDrag(std::function<void(std::optional<DragFile>)> done) {
  ImageFormat format = saveFormat();
  // The name comes from outside (a file or a typed pattern): keep it one plain name.
  std::string name = FilenamePattern::sanitize(baseName());
  // Sanitizing can leave nothing of a name, and the file would then be only an extension.
  if (name.empty()) name = "Screenshot";
  name += "." + std::string(EditorSaveFormat::fileExtension(format));
  Background::run(
      Background::pool(), this,
      [picture = pictureOf(*this, format), environment = uses_.paths.environment,
       name = std::move(name)]() -> std::optional<DragFile> {
        auto made = encode(picture);
        if (std::holds_alternative<ImagingError>(made)) return std::nullopt;
        std::error_code error;
        // Finds the folder from the copied environment and not through dragsFolder(), which would
        // read the session from the pool thread.
        std::filesystem::path drags = PrivateFolder::folder(environment, dragsFolderName, error);
        if (error) return std::nullopt;
        // Each export gets a randomly named folder, so the file can keep its plain name without
        // meeting an earlier one, and removing the folder removes everything the export made.
        std::filesystem::path folder = drags / Uuid::random().string();
        if (PrivateDirectory::ensure(folder)) return std::nullopt;
        std::filesystem::path file = folder / name;
        const auto& [image, data] = std::get<0>(made);
        // A true result is an error here, as with ensure() above; the folder just made is then
        // removed so that a failed export leaves nothing behind.
        if (PrivateFolder::createFile(file, std::string_view(data.constData(), std::size_t(data.size())))) {
          std::error_code ignored;
          std::filesystem::remove_all(folder, ignored);
          return std::nullopt;
        }
        return DragFile{file, ImageCompositing::thumbnail(image, 192)};
      },
      std::move(done));
}

// For drags/<id>/shot.png the folder is drags/<id> and its parent must equal the drags folder. A
// path anywhere else, such as a saved capture, is left alone, which matters because the removal
// takes the whole folder.
void EditorSession::discardDragFile(const std::filesystem::path& file, std::chrono::milliseconds after) const {
  std::error_code error;
  std::filesystem::path drags = dragsFolder(error);
  std::filesystem::path folder = file.parent_path();
  // Only a folder made for a drag: one level inside the drags folder.
  if (error || folder.parent_path() != drags) return;
  // Not tied to the session, which may close before the time is up.
  QTimer::singleShot(after, QCoreApplication::instance(), [folder] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}

}  // namespace pictrove
