/*
 * Hands files to the desktop through a FileOpener and turns a refusal into an alert. Both flows
 * end in a callback that gets one flag: true ends it silently, false shows an alert naming the
 * file, unless the `alive` token has expired by then. Revealing one file is revealing a list of
 * one, so the two share their handling and wording.
 */
#include "App/Shell/FileManager.h"

#include <QCoreApplication>

#include "App/Shell/Alerts.h"
#include "Core/Base/FilePath.h"
#include "Platform/FileOpener.h"

namespace pictrove::FileManager {

namespace {

std::string quoted(const std::filesystem::path& file) {
  return "\u201C" + FilePath::lastComponent(file.string()) + "\u201D";
}

}  // namespace

void open(FileOpener& opener, Alerts& alerts, std::weak_ptr<int> alive, const std::filesystem::path& file) {
  // The path is captured by value, since the callback may run after the caller's reference is
  // gone. `alerts` is only a reference, so the token has to expire no later than the object behind
  // it.
  opener.open(file, [&alerts, file, alive = std::move(alive)](bool handled) {
    if (handled || !alive.lock()) return;
    alerts.show(
        QCoreApplication::translate("FileManager", "Pictrove couldn't open %1").arg(QString::fromStdString(quoted(file))).toStdString(),
        QCoreApplication::translate("FileManager",
                                    "No program on this computer opens this kind of file. Install one, or choose one "
                                    "for it in your desktop's settings.")
            .toStdString());
  });
}

void reveal(FileOpener& opener, Alerts& alerts, std::weak_ptr<int> alive, const std::filesystem::path& file) {
  revealAll(opener, alerts, std::move(alive), {file});
}

void revealAll(FileOpener& opener, Alerts& alerts, std::weak_ptr<int> alive,
               const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return;
  // The alert names the first file alone: for /home/a/x.png and /home/a/y.png it quotes x.png and
  // gives /home/a as the place.
  std::filesystem::path first = files.front();
  opener.reveal(files, [&alerts, first, alive = std::move(alive)](bool handled) {
    if (handled || !alive.lock()) return;
    alerts.show(QCoreApplication::translate("FileManager", "Pictrove couldn't show %1 in its folder")
                            .arg(QString::fromStdString(quoted(first)))
                            .toStdString(),
                        QCoreApplication::translate("FileManager",
                                                    "No file manager answered, and no program opens folders. It is "
                                                    "in %1.")
                            .arg(QString::fromStdString(first.parent_path().string()))
                            .toStdString());
  });
}

}  // namespace pictrove::FileManager
