#pragma once
// The installed bundle is replaced in one step: the new bundle is unpacked
// into a private folder beside it and the two folders are exchanged with
// renameat2(RENAME_EXCHANGE), so either the old or the new bundle is always
// whole under the bundle's path, and exchanging again puts the old one back.
#include <filesystem>
#include <system_error>

namespace pictrove::BundleSwap {

// Whether this user can exchange and later delete the bundle folder: the
// folder it sits in and the bundle are writable and the file system there
// supports the exchange (tried on two scratch folders).
bool canReplace(const std::filesystem::path& bundle);

// A new empty folder of mode 0700 beside the bundle, named after it.
std::filesystem::path makeStagingFolder(const std::filesystem::path& bundle, std::error_code& error);

// Removes staging folders that a run killed during an update left beside
// the bundle.
void removeLeftovers(const std::filesystem::path& bundle);

std::error_code exchange(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace pictrove::BundleSwap
