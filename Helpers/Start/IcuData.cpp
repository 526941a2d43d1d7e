// The helpers start once for every request, and loading ICU's and the C++
// runtime's shared libraries took most of that start. They link ICU's code
// in instead; its data, 30 MB, stays in the system's library. Most requests
// never reach that data (plain ASCII words, no time zones), and mapping it
// took a fifth of a start, so it is mapped when ICU first opens any of its
// data: the link routes ICU's two openers through here (CMakeLists.txt).
#include <dlfcn.h>
#include <unicode/udata.h>
#include <unicode/utypes.h>

#include <cstdint>

#define PICTROVE_TEXT(x) PICTROVE_TEXT_OF(x)
#define PICTROVE_TEXT_OF(x) #x
#define PICTROVE_JOIN(a, b) PICTROVE_JOIN_OF(a, b)
#define PICTROVE_JOIN_OF(a, b) a##b
// ICU's names carry its version (udata_open_72); the link's wrapping
// prefixes them.
#define PICTROVE_REAL(name) PICTROVE_JOIN(__real_, name)
#define PICTROVE_WRAP(name) PICTROVE_JOIN(__wrap_, name)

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

UDataMemory* PICTROVE_REAL(udata_open)(const char* path, const char* type, const char* name, UErrorCode* status);
UDataMemory* PICTROVE_REAL(udata_openChoice)(const char* path, const char* type, const char* name,
                                             UDataMemoryIsAcceptable* isAcceptable, void* context,
                                             UErrorCode* status);
}

namespace {

// Once, before ICU's first look at its data; the MCP server's calls run on
// threads of their own, and a function's static is made once among them.
// Without the library ICU answers as with no data at all, which the callers
// already handle.
void mapSystemIcuData() {
  static const bool mapped = [] {
    void* library = ::dlopen("libicudata.so." PICTROVE_TEXT(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    const void* table = ::dlsym(library, PICTROVE_TEXT(U_ICUDATA_ENTRY_POINT));
    UErrorCode status = U_ZERO_ERROR;
    if (table != nullptr) udata_setCommonData(table, &status);
    return table != nullptr;
  }();
  (void)mapped;
}

}  // namespace

extern "C" {

UDataMemory* PICTROVE_WRAP(udata_open)(const char* path, const char* type, const char* name, UErrorCode* status) {
  mapSystemIcuData();
  return PICTROVE_REAL(udata_open)(path, type, name, status);
}

UDataMemory* PICTROVE_WRAP(udata_openChoice)(const char* path, const char* type, const char* name,
                                             UDataMemoryIsAcceptable* isAcceptable, void* context,
                                             UErrorCode* status) {
  mapSystemIcuData();
  return PICTROVE_REAL(udata_openChoice)(path, type, name, isAcceptable, context, status);
}

}  // extern "C"
