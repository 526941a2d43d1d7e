#pragma once
#include <string_view>

namespace pictrove {

// Why a file from another computer couldn't be written on this computer's
// disk: the disk's fault, never the sync server's.
enum class SyncFileError {
  nameTooLong,  // the file name is longer than this disk allows
  diskFull,     // no room left (or over a quota or a size limit)
  notWritable,  // the sync folder can't be written (permissions, read-only)
  failed,       // any other failure of the disk
};

// The error for an errno of a failed file operation.
SyncFileError syncFileError(int error);

// One sentence for the person.
std::string_view message(SyncFileError error);

}  // namespace pictrove
