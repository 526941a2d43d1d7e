// The helpers start once for every request, and loading ICU's and the C++
// runtime's shared libraries took most of that start. They link ICU's code
// in instead; its data, 30 MB, stays in the system's library and is mapped
// from there when the helper starts, before anything asks ICU.
#include <dlfcn.h>
#include <unicode/udata.h>
#include <unicode/utypes.h>

#include <cstdint>

#define PICTROVE_TEXT(x) PICTROVE_TEXT_OF(x)
#define PICTROVE_TEXT_OF(x) #x

extern "C" {
// ICU's own empty table, as its stub data library lays it out: what the
// linked ICU code names, until the real table is handed to it below.
alignas(16) extern const struct EmptyIcuTable {
  std::uint16_t headerSize;
  std::uint8_t magic1, magic2;
  UDataInfo info;
  char padding[8];
  std::uint32_t count, reserved;
  std::uint32_t entries[2];
} U_ICUDATA_ENTRY_POINT = {32,   0xda, 0x27, {sizeof(UDataInfo), 0, U_IS_BIG_ENDIAN, U_CHARSET_FAMILY, sizeof(UChar), 0,
                                               {0x54, 0x6f, 0x43, 0x50}, {1, 0, 0, 0}, {0, 0, 0, 0}},
                           {},   0,    0,    {0, 0}};
}

namespace {

// Before every other constructor of the program. Without the library ICU
// answers as with no data at all, which the callers already handle.
struct SystemIcuData {
  SystemIcuData() {
    void* library = ::dlopen("libicudata.so." PICTROVE_TEXT(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    const void* table = ::dlsym(library, PICTROVE_TEXT(U_ICUDATA_ENTRY_POINT));
    UErrorCode status = U_ZERO_ERROR;
    if (table != nullptr) udata_setCommonData(table, &status);
  }
} systemIcuData __attribute__((init_priority(101)));

}  // namespace
