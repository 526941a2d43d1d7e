#pragma once
// The file of a new screenshot, made off the GUI thread: encoded, written
// where the after-capture plan says, or kept in a holding folder when that
// place can't take it, and the thumbnail its card shows.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QImage>

#include "App/Shell/AppPaths.h"
#include "Core/Settings/ImageFormat.h"

namespace pictrove {

struct ScreenshotFile {
  // What the write needs, taken when the screenshot was delivered.
  struct Order {
    QImage image;
    double scale = 1;
    ImageFormat format = ImageFormat::png;
    double quality = 1;
    std::string base, extension;
    // Where the plan puts it; none when it is held for its card.
    std::optional<std::filesystem::path> folder;
    // The history's own folder is private; a save folder is the person's.
    bool privateFolder = false;
    AppPaths paths;
    int thumbnailPixels = 0;  // none when no card shows it
    bool forClipboard = false;  // the plan copies it
  };

  // A file for the save folder written first into our saving folder, under
  // the name it is to have, and the folder it goes to: `place` moves it there.
  struct Placing {
    std::filesystem::path file, folder;
  };
  std::optional<Placing> toPlace;

  // The file, when one was written; `problem` says why it isn't where the
  // plan put it, `failure` why there is none.
  std::optional<std::filesystem::path> url;
  std::optional<std::string> problem, failure;
  // The folder whose flush keeps the file's name through a crash; left to
  // the caller, so that it holds up neither the card nor the next capture.
  std::optional<std::filesystem::path> folderToFlush;
  std::optional<QImage> thumbnail;
  // The picture as PNG for the clipboard, when the order asked for it.
  QByteArray png;

  // Names the file in its folder, so it must run where screenshots are
  // written one at a time. `spooled` hears of a file for the save folder as
  // soon as it is whole in the saving folder, before the thumbnail and the
  // clipboard's bytes are made, so that its move need not wait for them;
  // not of one whose clipboard PNG is read back from the file.
  static ScreenshotFile write(const Order& order, const std::function<void(const Placing&)>& spooled = {});

  // Moves a file written into the saving folder to its save folder under its
  // own name, made unique there; where that fails, the file waits in a
  // holding folder. Answers the file's new place: `url`, and `problem`,
  // `failure` and `folderToFlush` as `write` does. Across file systems the
  // copy runs in a child process, so a save folder whose disk stops
  // answering holds that process only.
  static ScreenshotFile place(const Placing& placing, const AppPaths& paths);
  // Takes the place `place` answered.
  void placed(ScreenshotFile where);

  // Moves `file` into `folder` under its name, made unique there, without
  // replacing anything; the new path, or why it couldn't.
  static std::variant<std::filesystem::path, std::error_code> moveInto(const std::filesystem::path& file,
                                                                       const std::filesystem::path& folder);
  // The same for a file a run that ended left in the saving folder: where its
  // name in `folder` already holds it, that run's move had named the copy
  // when it ended, and only the file left goes.
  static std::variant<std::filesystem::path, std::error_code> moveLeftInto(const std::filesystem::path& file,
                                                                           const std::filesystem::path& folder);
  // The files in the saving folder, each in a folder of its own under the
  // name it is to have: those a run that ended didn't move.
  static std::vector<std::filesystem::path> leftInSavingFolder(const AppPaths& paths);
  // Removes the folder a file had there once it has been moved out.
  static void leaveSavingFolder(const std::filesystem::path& file);

  // A screenshot file's picture as PNG, for the clipboard; empty when it
  // can't be read.
  static QByteArray pngOf(const std::filesystem::path& file, double scale);
};

}  // namespace pictrove
