/*
 * Maps errno values to a few disk errors and gives each a sentence to show.
 */
#include "Core/Sync/SyncFileError.h"

#include <cerrno>

namespace pictrove {

SyncFileError syncFileError(int error) {
  switch (error) {
    case ENAMETOOLONG: return SyncFileError::nameTooLong;
    case ENOSPC:
    // A quota or file size limit is reported as a full disk, although the disk itself may have
    // room.
    case EDQUOT:
    case EFBIG: return SyncFileError::diskFull;
    case EACCES:
    case EPERM:
    case EROFS: return SyncFileError::notWritable;
    // Any unlisted errno, zero included, ends up here.
    default: return SyncFileError::failed;
  }
}

std::string_view message(SyncFileError error) {
  switch (error) {
    case SyncFileError::nameTooLong: return "Its file name is too long for this computer's disk.";
    case SyncFileError::diskFull: return "This computer's disk is full.";
    case SyncFileError::notWritable: return "Pictrove can't write to its sync folder on this computer.";
    case SyncFileError::failed: return "This computer's disk couldn't write the file.";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

}  // namespace pictrove
