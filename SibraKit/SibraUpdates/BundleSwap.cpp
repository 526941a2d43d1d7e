/*
 * Makes scratch folders beside a bundle and exchanges two folders in one rename. They are made in
 * the bundle's parent folder because a rename can't cross file systems.
 */
#include "SibraKit/SibraUpdates/BundleSwap.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace pictrove::BundleSwap {

namespace {

// Must keep matching the names scratch() makes for the kind "update": for a bundle "App",
// ".App.update-" and six characters chosen by mkdtemp.
std::string prefix(const std::filesystem::path& bundle) {
  return "." + bundle.filename().string() + ".update-";
}

std::filesystem::path scratch(const std::filesystem::path& bundle, const std::string& kind, std::error_code& error) {
  std::string pattern = (bundle.parent_path() / ("." + bundle.filename().string() + "." + kind + "-XXXXXX")).string();
  // Writes the chosen name over the X's in pattern itself, which is then the path returned.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = std::error_code(errno, std::generic_category());
    return {};
  }
  error.clear();
  return pattern;
}

}  // namespace

// Both paths must exist; on failure neither is changed.
std::error_code exchange(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
    return std::error_code(errno, std::generic_category());
  return {};
}

bool canReplace(const std::filesystem::path& bundle) {
  if (bundle.empty() || ::access(bundle.c_str(), W_OK) != 0 || ::access(bundle.parent_path().c_str(), W_OK) != 0)
    return false;
  std::error_code error;
  std::filesystem::path first = scratch(bundle, "probe", error);
  if (error) return false;
  std::filesystem::path second = scratch(bundle, "probe", error);
  bool exchanged = !error && !exchange(first, second);
  // After an exchange both names still exist, so removing by name clears both folders whether or
  // not it worked.
  std::filesystem::remove(first, error);
  if (!second.empty()) std::filesystem::remove(second, error);
  return exchanged;
}

std::filesystem::path makeStagingFolder(const std::filesystem::path& bundle, std::error_code& error) {
  return scratch(bundle, "update", error);
}

// Takes every staging folder of this bundle, even one in use, so call it only while no update is
// being unpacked.
void removeLeftovers(const std::filesystem::path& bundle) {
  std::error_code error;
  const std::string start = prefix(bundle);
  std::filesystem::directory_iterator it(bundle.parent_path(), error), end;
  for (; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.starts_with(start) && it->is_directory(error) && !it->is_symlink(error)) {
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
  }
}

}  // namespace pictrove::BundleSwap
