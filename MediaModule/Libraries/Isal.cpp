// ISA-L's deflate, which compresses each piece of a PNG's pixels, forwarded
// to it once the first image is encoded (SystemLibrary.h).
#include <isa-l/igzip_lib.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
constexpr const char* isalLibrary = "libisal.so.2";
}

extern "C" {

int isal_deflate_stateless(isal_zstream* stream) {
  PICTROVE_FORWARD_REQUIRED(isalLibrary, isal_deflate_stateless);
  return real(stream);
}

void isal_deflate_stateless_init(isal_zstream* stream) {
  PICTROVE_FORWARD_REQUIRED(isalLibrary, isal_deflate_stateless_init);
  real(stream);
}

}  // extern "C"
