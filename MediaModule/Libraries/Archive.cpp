// libarchive's functions that unpack an update, forwarded to libarchive
// once an update is installed (SystemLibrary.h).
#include <archive.h>
#include <archive_entry.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// The soname names the ABI that the declarations in archive.h are compiled against, so the two
// have to change together.
constexpr const char* libarchive = "libarchive.so.13";
}

// A function that takes what libarchive handed out, so libarchive is loaded.
#define PICTROVE_ARCHIVE(result, name, parameters, arguments) \
  result name parameters {                                    \
    PICTROVE_FORWARD_REQUIRED(libarchive, name);              \
    return real arguments;                                    \
  }

extern "C" {

// One of the two functions here that may be called before libarchive is loaded. If it can't be
// had, real is null and the caller gets a null archive, the same answer as when libarchive can't
// allocate one.
struct archive* archive_read_new() {
  PICTROVE_FORWARD(libarchive, archive_read_new);
  return real == nullptr ? nullptr : real();
}

// Answers null without the library, like archive_read_new, so an unpacker has to test both handles
// before it uses them.
struct archive* archive_write_disk_new() {
  PICTROVE_FORWARD(libarchive, archive_write_disk_new);
  return real == nullptr ? nullptr : real();
}

// Null is answered before the forward, so cleaning up after a failed archive_read_new doesn't ask
// for the library again. A handle that isn't null came from libarchive, which is therefore loaded.
int archive_read_free(struct archive* archive) {
  if (archive == nullptr) return ARCHIVE_OK;
  PICTROVE_FORWARD_REQUIRED(libarchive, archive_read_free);
  return real(archive);
}

// The same null rule as archive_read_free, for the handle from archive_write_disk_new.
int archive_write_free(struct archive* archive) {
  if (archive == nullptr) return ARCHIVE_OK;
  PICTROVE_FORWARD_REQUIRED(libarchive, archive_write_free);
  return real(archive);
}

// Each use defines a whole function. This one becomes int archive_read_support_filter_xz(struct
// archive * a), whose body looks up the function of that name and returns real(a). The parentheses
// keep a list with commas together as one macro argument. None of these test their handle, so a
// null from the two functions above must not reach them. The void ones work too, since C++ lets a
// void function return a void call.
PICTROVE_ARCHIVE(int, archive_read_support_filter_xz, (struct archive * a), (a))
PICTROVE_ARCHIVE(int, archive_read_support_format_tar, (struct archive * a), (a))
PICTROVE_ARCHIVE(int, archive_read_open_filename, (struct archive * a, const char* file, size_t block), (a, file, block))
PICTROVE_ARCHIVE(int, archive_read_next_header, (struct archive * a, struct archive_entry** entry), (a, entry))
PICTROVE_ARCHIVE(int, archive_read_data_block,
                 (struct archive * a, const void** block, size_t* size, la_int64_t* offset), (a, block, size, offset))
PICTROVE_ARCHIVE(int, archive_write_disk_set_options, (struct archive * a, int flags), (a, flags))
PICTROVE_ARCHIVE(int, archive_write_header, (struct archive * a, struct archive_entry* entry), (a, entry))
PICTROVE_ARCHIVE(la_ssize_t, archive_write_data_block,
                 (struct archive * a, const void* block, size_t size, la_int64_t offset), (a, block, size, offset))
PICTROVE_ARCHIVE(int, archive_write_finish_entry, (struct archive * a), (a))
PICTROVE_ARCHIVE(int, archive_write_close, (struct archive * a), (a))
PICTROVE_ARCHIVE(__LA_MODE_T, archive_entry_filetype, (struct archive_entry * e), (e))
PICTROVE_ARCHIVE(__LA_MODE_T, archive_entry_mode, (struct archive_entry * e), (e))
PICTROVE_ARCHIVE(const char*, archive_entry_pathname, (struct archive_entry * e), (e))
PICTROVE_ARCHIVE(const char*, archive_entry_hardlink, (struct archive_entry * e), (e))
PICTROVE_ARCHIVE(const char*, archive_entry_symlink, (struct archive_entry * e), (e))
PICTROVE_ARCHIVE(la_int64_t, archive_entry_size, (struct archive_entry * e), (e))
PICTROVE_ARCHIVE(void, archive_entry_set_pathname, (struct archive_entry * e, const char* name), (e, name))
PICTROVE_ARCHIVE(void, archive_entry_set_hardlink, (struct archive_entry * e, const char* name), (e, name))
PICTROVE_ARCHIVE(void, archive_entry_set_perm, (struct archive_entry * e, __LA_MODE_T mode), (e, mode))

}  // extern "C"
