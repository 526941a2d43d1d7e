// libexttextcat's functions that tell a text's language, forwarded to it once
// a text is translated (SystemLibrary.h).
#include <libexttextcat/fingerprint.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// The order is fp_Init, then fp_Create or fp_Read to fill the fingerprint, then fp_Compare, and
// fp_Done for each handle.
constexpr const char* textcat = "libexttextcat-2.0.so.0";
}

extern "C" {

void* fp_Init(const char* name) {
  PICTROVE_FORWARD_REQUIRED(textcat, fp_Init);
  return real(name);
}

void fp_Done(void* handle) {
  PICTROVE_FORWARD_REQUIRED(textcat, fp_Done);
  real(handle);
}

// Builds the fingerprint from `size` bytes of text, keeping at most `ngrams` of its most frequent
// n-grams.
int fp_Create(void* handle, const char* buffer, uint4 size, uint4 ngrams) {
  PICTROVE_FORWARD_REQUIRED(textcat, fp_Create);
  return real(handle, buffer, size, ngrams);
}

int fp_SetProperty(void* handle, textcat_Property property, sint4 value) {
  PICTROVE_FORWARD_REQUIRED(textcat, fp_SetProperty);
  return real(handle, property, value);
}

int fp_Read(void* handle, const char* file, int ngrams) {
  PICTROVE_FORWARD_REQUIRED(textcat, fp_Read);
  return real(handle, file, ngrams);
}

// A lower score is a closer match; comparison stops early once the score passes `cutoff`.
sint4 fp_Compare(void* known, void* unknown, int cutoff) {
  PICTROVE_FORWARD_REQUIRED(textcat, fp_Compare);
  return real(known, unknown, cutoff);
}

}  // extern "C"
