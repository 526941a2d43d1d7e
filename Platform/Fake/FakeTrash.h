#pragma once
#include <vector>

#include "Platform/Trash.h"

namespace pictrove {

// A Trash in a folder of the test's own; each file keeps its name there.
class FakeTrash final : public Trash {
 public:
  explicit FakeTrash(std::filesystem::path folder) : folder(std::move(folder)) {}

  std::filesystem::path folder;
  // What went in, in order.
  std::vector<std::filesystem::path> trashed;
  // The files that refuse to go in, and whether the Trash tells where they went.
  std::vector<std::filesystem::path> refusing;
  bool tellsWhere = true;
  // Put-backs fail while set.
  bool putBackFails = false;

  std::optional<std::filesystem::path> moveToTrash(const std::filesystem::path& file, std::error_code& error) override {
    error.clear();
    for (const auto& refused : refusing)
      if (refused == file) {
        error = std::make_error_code(std::errc::permission_denied);
        return std::nullopt;
      }
    std::filesystem::create_directories(folder, error);
    // Two files of one name both fit, as in a real Trash.
    std::filesystem::path target = folder / file.filename();
    for (int n = 2; std::filesystem::exists(target); ++n)
      target = folder / (file.stem().string() + "." + std::to_string(n) + file.extension().string());
    if (!error) std::filesystem::rename(file, target, error);
    if (error) return std::nullopt;
    trashed.push_back(file);
    if (!tellsWhere) return std::nullopt;
    return target;
  }

  std::error_code putBack(const std::filesystem::path& inTrash, const std::filesystem::path& destination) override {
    if (putBackFails) return std::make_error_code(std::errc::permission_denied);
    if (std::filesystem::exists(destination)) return std::make_error_code(std::errc::file_exists);
    std::error_code error;
    std::filesystem::rename(inTrash, destination, error);
    return error;
  }
};

}  // namespace pictrove
