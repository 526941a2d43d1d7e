/*
 * Opens image files or the clipboard's image in editors, and runs the image services on files. The
 * entry points check the settings on the GUI thread, then send reading, decoding and writing to
 * the background; a second function, tied to the context in Uses, brings the result back for
 * windows, alerts, toasts and the clipboard. Because that happens after the entry point has
 * returned, the callbacks hold copies of Uses or references to objects that must outlive the
 * context. Opened images become new documents, and compress and redact write to newly named files.
 */
#include "App/OpenImages/OpenImages.h"
#include "App/Beautify/BeautifyService.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QUrl>

#include "App/Beautify/BeautifyWindows.h"
#include "App/Editor/EditorOpener.h"
#include "App/SendToAgent/AgentToast.h"
#include "App/Shell/AppState.h"
#include "App/Shell/QtAlerts.h"
#include "App/Shell/ShellWindows.h"
#include "App/Notch/NotchDropHandler.h"
#include "App/Notch/NotchHUDController.h"
#include "Background/Background.h"
#include "Core/Base/ByteCountText.h"
#include "Core/Base/PrivateDirectory.h"
#include "Core/Base/UniformTypes.h"
#include "Core/Capture/ClipboardImage.h"
#include "Core/Capture/ImageServiceRules.h"
#include "Core/Capture/OpenImageRules.h"
#include "Core/Settings/OutputNaming.h"
#include "Imaging/AgentImageEdits.h"
#include "Imaging/ImageExporter.h"
#include "Imaging/RecognitionError.h"
#include "Imaging/SensitiveRegionFinder.h"
#include "Imaging/TextReader.h"
#include "Imaging/BackingScale.h"

namespace pictrove::OpenImages {

namespace {

namespace fs = std::filesystem;

void toast(AgentToast& notice, const std::string& text, const char* symbol, double seconds) {
  notice.show(QString::fromStdString(text), QString::fromLatin1(symbol), seconds);
}

// Empty for a path that ends in a slash: "/tmp/pics/" gives "". Callers that may be handed a
// folder fall back to the whole path.
std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

constexpr std::string_view unreadableImages = "It opens PNG, JPEG, HEIC, TIFF, GIF and WebP images.";

// The alert's title for files that weren't opened, by their names.
std::string cantOpen(const std::vector<std::string>& names) {
  // Reached only from a service started with no items; the other callers check that they have a
  // name to report.
  if (names.empty()) return "Pictrove was given no file to open";
  if (names.size() == 1) return "Pictrove can't open " + names.front();
  return "Pictrove can't open " + std::to_string(names.size()) + " of these files";
}

// With the desktop's alerts, a button opens Settings at the tab; other
// alerts (a test's) only show the sentence.
void explainOff(const Uses& uses, const std::string& reason, SettingsTab tab) {
  const std::string message = QObject::tr("This is turned off").toStdString();
  if (auto* alerts = dynamic_cast<QtAlerts*>(&uses.alerts))
    alerts->offer(message, reason, QObject::tr("Open Settings").toStdString(),
                  [showSettings = uses.showSettings, tab] { showSettings(tab); });
  else uses.alerts.show(message, reason);
}

// Reads and decodes `images` off the GUI thread, one after another, and hands
// what loaded (in order, nothing for a file that didn't) to `done` on the GUI
// thread while the context lives: a file another program names may be slow,
// huge or no file at all.
void loadThen(const Uses& uses, std::vector<std::string> images,
              std::function<void(std::vector<std::optional<QImage>>)> done) {
  Background::run(
      Background::pool(), &uses.context,
      [images = std::move(images)] {
        std::vector<std::optional<QImage>> loaded;
        // A file that fails still takes its place in the list, so callers can use one index for
        // paths and results.
        for (const std::string& image : images) loaded.push_back(ImageExporter::load(image));
        return loaded;
      },
      std::move(done));
}

// One edited copy written, or why not.
struct EditOutcome {
  // Finding nothing to hide is kept apart from failing: no copy is written in either case, but the
  // user must not read a clean result as an error.
  enum class Kind { saved, failed, nothingSensitive };
  Kind kind;
  std::string text;  // the note for `saved`, the reason for `failed`
};

// Makes one copy from start to finish. Problems come back as an outcome, including exceptions
// thrown while editing or encoding, so one bad image doesn't end the batch. Compress has its own
// branch; anything else is redacted, so callers must pass only those two services.
EditOutcome writeEdited(const fs::path& source, const fs::path& destination, ImageFormat format,
                        ImageService service) {
  std::optional<QImage> image = ImageExporter::load(source);
  if (!image) return {EditOutcome::Kind::failed, "not a readable image"};
  const double scale = BackingScale::of(*image);
  std::error_code error;
  // The folder must be there before the write. This comes ahead of the edit, so it happens even if
  // no copy results.
  error = PrivateDirectory::makeMissing(destination.parent_path());
  if (error) return {EditOutcome::Kind::failed, error.message()};
  std::string name = destination.filename().string();
  try {
    if (service == ImageService::compress) {
      QByteArray data = AgentImageEdits::compress(*image, format, scale, std::nullopt, 0.7).data;
      // Compared before anything is written, so a rejected copy leaves no file behind. With a
      // source of 500,000 bytes, a result of 500,000 is rejected and one of 499,999 is kept.
      std::uintmax_t sourceBytes = fs::file_size(source, error);
      // An unknown size counts as 0, which turns the comparison off and lets the copy be written.
      if (error) sourceBytes = 0;
      // A "compressed" copy as large as the original helps nobody.
      if (sourceBytes > 0 && std::uintmax_t(data.size()) >= sourceBytes)
        return {EditOutcome::Kind::failed, "a compressed copy wouldn't be smaller"};
      if (auto failure = ImageExporter::writeNew(data, destination))
        return {EditOutcome::Kind::failed, ImageExporter::message(*failure)};
      return {EditOutcome::Kind::saved, "Saved " + name + " (" + ByteCountText::file(data.size()) + ", was " +
                                            ByteCountText::file(std::int64_t(sourceBytes)) + ")"};
    }
    // The result is one of two errors or an optional that is empty when there was nothing to hide.
    // Both errors have to be ruled out before std::get, which throws when the variant holds
    // something else.
    auto found = SensitiveRegionFinder::redacted(*image, scale, true);
    if (auto* problem = std::get_if<RecognitionError>(&found)) return {EditOutcome::Kind::failed, std::string(message(*problem))};
    if (auto* problem = std::get_if<RedactionFailed>(&found)) return {EditOutcome::Kind::failed, problem->message()};
    const auto& redacted = std::get<std::optional<SensitiveRegionFinder::Redacted>>(found);
    if (!redacted) return {EditOutcome::Kind::nothingSensitive, {}};
    auto encoded = ImageExporter::encode(redacted->image, format, 0.9, scale);
    if (auto* problem = std::get_if<ImagingError>(&encoded)) return {EditOutcome::Kind::failed, problem->message()};
    if (auto failure = ImageExporter::writeNew(std::get<QByteArray>(encoded), destination))
      return {EditOutcome::Kind::failed, ImageExporter::message(*failure)};
    std::string count = redacted->regions == 1 ? "Hid 1 area" : "Hid " + std::to_string(redacted->regions) + " areas";
    return {EditOutcome::Kind::saved, count + ", saved " + name};
  } catch (const std::exception& problem) {
    return {EditOutcome::Kind::failed, problem.what()};
  }
}

// One note is added for every image, whatever became of it, while `written` lists only the copies
// that were saved. The closing toast relies on this to tell a single image from a batch.
struct EditedCopies {
  std::vector<fs::path> written;
  std::vector<std::string> notes;
};

// Off the GUI thread: reads, edits and writes each copy in turn, so that a
// copy's name sees the copies written before it.
EditedCopies editedCopies(const std::vector<std::string>& images, ImageService service, const fs::path& saveFolder) {
  EditedCopies copies;
  for (const std::string& image : images) {
    // Creating a file beside the source takes both write and search permission on its folder, so
    // both are tested before the rules choose between folders.
    fs::path source(image);
    fs::path folder =
        ImageServiceRules::outputFolder(source, ::access(source.parent_path().c_str(), W_OK | X_OK) == 0, saveFolder);
    std::string extension = source.extension().string();
    // The path gives ".png" but the rules are passed "png". A name without an extension passes an
    // empty string.
    if (!extension.empty()) extension.erase(0, 1);
    ImageFormat format = ImageServiceRules::outputFormat(service, extension);
    // Looks at the link itself rather than its target, so a dangling link still counts as a name
    // in use.
    auto exists = [](const fs::path& path) {
      std::error_code error;
      return fs::exists(fs::symlink_status(path, error));
    };
    fs::path destination = OutputNaming::uniqueURL(folder, ImageServiceRules::outputBaseName(service, source),
                                                   info(format).fileExtension, exists);
    EditOutcome outcome = writeEdited(source, destination, format, service);
    switch (outcome.kind) {
      case EditOutcome::Kind::saved:
        copies.written.push_back(destination);
        copies.notes.push_back(outcome.text);
        break;
      case EditOutcome::Kind::failed: copies.notes.push_back(fileName(image) + ": " + outcome.text); break;
      case EditOutcome::Kind::nothingSensitive:
        copies.notes.push_back("Nothing sensitive found in " + fileName(image));
        break;
    }
  }
  return copies;
}

// The save folder is looked up here, before the work leaves the GUI thread, and travels as a
// value; the background part therefore doesn't touch the preferences. The toast is held by
// reference and has to outlive the context.
void writeEditedCopies(const Uses& uses, const std::vector<std::string>& images, ImageService service) {
  Background::run(
      Background::lane("Image services"), &uses.context,
      [images, service, saveFolder = uses.state.preferences().saveFolder(uses.paths.saveFolders)] {
        return editedCopies(images, service, saveFolder);
      },
      [&notice = uses.toast, reveal = uses.reveal, count = images.size(), service](EditedCopies copies) {
        if (copies.written.empty()) QApplication::beep();
        else reveal(copies.written);
        // A single image shows its own note, such as the saved size or the reason it failed. For
        // three images with two written the toast reads "2 of 3 images done".
        std::string text = copies.notes.size() == 1 ? copies.notes.front()
                                                    : std::to_string(copies.written.size()) + " of " +
                                                          std::to_string(count) + " images done";
        toast(notice, text, service == ImageService::compress ? "arrow.down.right.and.arrow.up.left" : "eye.slash", 5);
      });
}

void copyText(const Uses& uses, const std::vector<std::string>& images) {
  Background::run(
      Background::lane("Image services"), &uses.context,
      [images] {
        std::vector<std::string> texts;
        for (const std::string& image : images) {
          // Nothing read, a recognition error and an empty page are all passed over, so one bad
          // file doesn't cost the user the text of the others.
          auto read = TextReader::readFile(image, true);
          if (!read) continue;
          auto* page = std::get_if<RecognizedPage>(&*read);
          if (!page || page->isEmpty()) continue;
          std::string text = page->text();
          if (!text.empty()) texts.push_back(std::move(text));
        }
        return texts;
      },
      [&notice = uses.toast, images](std::vector<std::string> texts) {
        std::string message;
        if (!texts.empty()) {
          std::string joined;
          // Empty texts were dropped earlier, so a blank line appears only between two real ones:
          // "A" and "B" become "A", an empty line, "B".
          for (const std::string& text : texts) joined += (joined.empty() ? "" : "\n\n") + text;
          // Done here because Qt's clipboard belongs to the GUI thread. When no text was found,
          // the clipboard keeps what it had.
          QGuiApplication::clipboard()->setText(QString::fromStdString(joined));
          // The count is of images that gave text, not of those asked: three images of which one
          // is blank give "Copied the text in 2 images".
          message = images.size() == 1 ? "Copied the text in " + fileName(images.front())
                                       : "Copied the text in " + std::to_string(texts.size()) + " images";
        } else {
          QApplication::beep();
          message = images.size() == 1 ? "No text found in " + fileName(images.front()) : "No text found";
        }
        toast(notice, message, "text.viewfinder", 3.5);
      });
}

}  // namespace

// Files that aren't images and images that fail to decode end up in one list, so a single alert
// covers both. That alert has to wait for the loading to finish. An empty list of items opens
// nothing and shows nothing.
void openImageFiles(const Uses& uses, const std::vector<std::string>& items) {
  if (!uses.state.preferences().openImages) {
    explainOff(uses, std::string(ImageServiceRules::openImagesOffReason), SettingsTab::general);
    return;
  }
  OpenImageRules::Split split = OpenImageRules::split(items);
  std::vector<std::string> refused;
  for (const std::string& other : split.others) refused.push_back(fileName(other).empty() ? other : fileName(other));
  std::vector<std::string> images = split.images;
  // Images over the limit come as a number only, so they get an alert of their own instead of
  // being named among the refused.
  const std::size_t leftOut = split.leftOut;
  // The paths are needed twice, by the loader and here for names, hence the copies. The lambda is
  // mutable because `refused` keeps growing inside it.
  loadThen(uses, images, [uses, images, refused, leftOut](std::vector<std::optional<QImage>> loaded) mutable {
    for (std::size_t i = 0; i < images.size(); ++i) {
      if (!loaded[i]) {
        refused.push_back(fileName(images[i]));
        continue;
      }
      // A new, unsaved document named after the file: the file itself is never written back.
      if (EditorOpener* editor = uses.windows.editor)
        editor->open(*loaded[i], BackingScale::of(*loaded[i]), std::nullopt, OpenImageRules::baseName(images[i]),
                     std::nullopt);
    }
    if (leftOut > 0)
      uses.alerts.show("Pictrove opens " + std::to_string(OpenImageRules::mostAtOnce) + " images at a time",
                       "The other " + std::to_string(leftOut) + " weren't opened.");
    if (refused.empty()) return;
    uses.alerts.show(cantOpen(refused), std::string(unreadableImages));
  });
}

// Judges an offer that has already been fetched and doesn't ask the clipboard again. MIME types
// without a uniform type are dropped; the rest keep the order in which they were offered.
std::optional<ClipboardImageSource> imageSource(const ClipboardContents::Offer& offer) {
  std::vector<std::string> types;
  for (const std::string& format : offer.types)
    if (auto type = UniformTypes::forMimeType(format)) types.emplace_back(*type);
  // Anything but local files makes the list unusable, as a failed read would.
  if (offer.namesOthers) return ClipboardImage::source(types, {});
  return ClipboardImage::source(types, offer.files);
}

namespace {

// Says the same as the unmet clipboard requirement does elsewhere, so the wording is kept in one
// place.
void noImage(const Uses& uses) {
  QApplication::beep();
  toast(uses.toast, std::string(unmetReason(ActionRequirement::clipboardImage).value_or("")), "doc.on.clipboard", 3.5);
}

void unreadable(const Uses& uses) {
  QApplication::beep();
  toast(uses.toast, "Pictrove couldn't read the image on the clipboard.", "exclamationmark.triangle", 3.5);
}

// Fetches the bytes, decodes them in the background and opens the result, each step started by the
// one before. `type` is a view that is used only before the first of these steps, so it needn't
// outlive the call.
void openImageData(const Uses& uses, const ClipboardContents::Offer& offer, std::string_view type) {
  std::string mime;
  // A uniform type can go by several MIME names, and the owner must be asked for one it really
  // offers. The first match in the order of UniformTypes wins.
  for (std::string_view name : UniformTypes::mimeTypes(type))
    if (std::find(offer.types.begin(), offer.types.end(), name) != offer.types.end()) {
      mime = std::string(name);
      break;
    }
  uses.clipboard->bytes(mime, &uses.context, [uses](ClipboardReader::Bytes read) {
    auto* bytes = std::get_if<QByteArray>(&read);
    // An empty answer is treated as a failed read, which saves a decode that couldn't succeed.
    if (bytes == nullptr || bytes->isEmpty()) return unreadable(uses);
    // Decoded off the GUI thread: a large screenshot takes a while.
    Background::run(
        Background::pool(), &uses.context,
        [bytes = std::move(*bytes)]() -> std::optional<QImage> {
          QImage decoded;
          // No format is given, so Qt works it out from the bytes themselves and a wrongly
          // labelled image can still open.
          if (!decoded.loadFromData(bytes)) return std::nullopt;
          return decoded;
        },
        [uses](std::optional<QImage> image) {
          EditorOpener* editor = uses.windows.editor;
          if (!image || editor == nullptr) return unreadable(uses);
          // There is no file to name the document after, so the name is left empty.
          editor->open(*image, BackingScale::of(*image), std::nullopt, "", std::nullopt);
        });
  });
}

}  // namespace

// The setting is checked before the clipboard is asked, so a feature that is off doesn't bother
// the owner. An answer that isn't an offer is reported as unreadable; an offer without a usable
// image is reported as no image.
void editClipboardImage(const Uses& uses) {
  if (!uses.state.preferences().openImages) {
    explainOff(uses, std::string(ImageServiceRules::openImagesOffReason), SettingsTab::general);
    return;
  }
  if (uses.clipboard == nullptr) return noImage(uses);
  // The owner, another program, may take its time: nothing here waits for it.
  uses.clipboard->offer(&uses.context, [uses](ClipboardContents::Answer answer) {
    auto* offer = std::get_if<ClipboardContents::Offer>(&answer);
    if (offer == nullptr) return unreadable(uses);
    std::optional<ClipboardImageSource> source = imageSource(*offer);
    if (!source) return noImage(uses);
    // A copied file takes the same path as one opened by name, which gives the document the file's
    // name and shows the same alerts.
    if (source->kind == ClipboardImageSource::Kind::file) return openImageFiles(uses, {source->file.string()});
    openImageData(uses, *offer, source->type);
  });
}

// The rules settle first whether the service may run and on which files; only a route of kind
// `run` gets past the first switch. From there the route's own service, images and videos are
// used, not the arguments.
void runImageService(const Uses& uses, ImageService service, const std::vector<std::string>& items) {
  const CapturePreferences& preferences = uses.state.preferences();
  ImageServiceRoute route = ImageServiceRules::route(service, items, preferences.openImages, preferences.switchesOn());
  switch (route.kind) {
    case ImageServiceRoute::Kind::turnedOff:
      // The tab must be the one with the switch that is off. If beautify is refused while opening
      // images is on, its own switch is the cause, under capture; other refusals lead to general.
      explainOff(uses, route.message,
                 service == ImageService::beautify && preferences.openImages ? SettingsTab::capture
                                                                             : SettingsTab::general);
      return;
    case ImageServiceRoute::Kind::noImages: {
      // An alert, which every desktop shows, naming what was given: a
      // service started from a file manager has no window of ours in front.
      std::vector<std::string> names;
      for (const std::string& item : items) names.push_back(fileName(item).empty() ? item : fileName(item));
      uses.alerts.show(cantOpen(names), route.message);
      return;
    }
    case ImageServiceRoute::Kind::run: break;
  }
  switch (route.service) {
    // Annotating is plain opening, so the setting is checked and the files are split once more
    // there.
    case ImageService::annotate: openImageFiles(uses, route.images); return;
    case ImageService::beautify: {
      BeautifyService& beautify = uses.beautify;
      // The route is gone by the time the images have loaded, so the lambda keeps its own list of
      // paths. The beautify service is held by reference and has to outlive the context.
      loadThen(uses, route.images, [uses, &beautify, images = route.images](std::vector<std::optional<QImage>> loaded) {
        std::vector<std::string> refused;
        for (std::size_t i = 0; i < images.size(); ++i) {
          if (!loaded[i]) {
            refused.push_back(fileName(images[i]));
            continue;
          }
          BeautifyWindows::show(*loaded[i], BackingScale::of(*loaded[i]), OpenImageRules::baseName(images[i]),
                                beautify);
        }
        if (!refused.empty()) uses.alerts.show(cantOpen(refused), std::string(unreadableImages));
      });
      return;
    }
    case ImageService::compress:
    case ImageService::redact:
      // Videos are shrunk one at a time, as when they are dropped on the notch.
      for (const std::string& video : route.videos) {
        if (NotchHUDController* notch = uses.windows.notch) notch->drops().handle(video);
        else QApplication::beep();
      }
      // Videos alone leave nothing to write here. An empty batch would otherwise beep and report
      // "0 of 0 images done".
      if (route.images.empty()) return;
      writeEditedCopies(uses, route.images, route.service);
      return;
    case ImageService::copyText:
      copyText(uses, route.images);
      return;
  }
}

}  // namespace pictrove::OpenImages
