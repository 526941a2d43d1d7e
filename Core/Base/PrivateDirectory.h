#pragma once
// The one way folders are made: every folder we make is this user's alone
// (0700) from the moment it is there, a save folder and the folders above
// ours included, whoever makes it first; and the rule for folders only this
// user may use (the private temporary folder, the held captures, the
// history's copies, the agent link, the application's data folder).
#include <filesystem>
#include <system_error>

namespace pictrove::PrivateDirectory {

// Makes the folder with mode 0700 (missing parents too, each 0700), or checks
// the one that is there: a real folder, not a link, of this user. One that
// others may write into is refused, since they could have put anything in it;
// one they may only read or enter is closed to them (0700). Parents that were
// there already stay as they are.
std::error_code ensure(const std::filesystem::path& path);

// Makes the folder and whichever of its parents are missing, each 0700, where
// a file of ours is about to be written; folders already there, this one
// included, stay as they are.
std::error_code makeMissing(const std::filesystem::path& path);

// Makes the folder, which mustn't be there yet (file_exists, as for a name
// another run took first), and its missing parents, each 0700.
std::error_code makeNew(const std::filesystem::path& path);

}  // namespace pictrove::PrivateDirectory
