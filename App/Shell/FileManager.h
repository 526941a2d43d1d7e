#pragma once
#include <filesystem>
#include <memory>
#include <vector>

namespace pictrove {
class Alerts;
class FileOpener;
}

namespace pictrove::FileManager {

// Opens the file in the desktop's program for its type; when nothing takes
// it, an alert names the file. Each alert is shown only while `alive` is.
void open(FileOpener& opener, Alerts& alerts, std::weak_ptr<int> alive, const std::filesystem::path& file);
// Shows the file selected in the desktop's file manager
// (org.freedesktop.FileManager1); without one that answers, opens its folder;
// when nothing does, an alert names the file.
void reveal(FileOpener& opener, Alerts& alerts, std::weak_ptr<int> alive, const std::filesystem::path& file);
// Several files at once, selected together; without a file manager that
// answers, opens the first one's folder.
void revealAll(FileOpener& opener, Alerts& alerts, std::weak_ptr<int> alive,
               const std::vector<std::filesystem::path>& files);

}  // namespace pictrove::FileManager
