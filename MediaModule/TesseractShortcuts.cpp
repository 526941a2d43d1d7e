// Work tesseract does on every engine and every line that the worker's
// readings never use, left out by defining here, in the program, functions
// the library calls through the dynamic linker (the program's definitions
// come first). A library whose names differ simply doesn't call these.

#include <dlfcn.h>

#include <leptonica/allheaders.h>

namespace tesseract {

class UNICHARSET;

// The legacy recogniser's table of characters it confuses, built from a
// long built-in list on every engine's load: some four fifths of loading one.
// The line recogniser the worker asks for (OEM_LSTM_ONLY) has a dictionary
// of its own and never looks at this table.
class UnicharAmbigs {
 public:
  void LoadUniversal(const UNICHARSET& encoderSet, UNICHARSET* unicharset);
};

void UnicharAmbigs::LoadUniversal(const UNICHARSET&, UNICHARSET*) {}

}  // namespace tesseract

extern "C" {

// Each line's image is kept as a file in memory and read back at once;
// as a PNG that is a deflate and an inflate per line. Leptonica's own
// uncompressed form reads back the same pixels, and its reader tells it by
// its header.
l_ok pixWriteMem(l_uint8** data, size_t* size, PIX* pix, l_int32 format) {
  if (format == IFF_PNG) return pixWriteMemSpix(data, size, pix);
  using Write = l_ok (*)(l_uint8**, size_t*, PIX*, l_int32);
  static const auto real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "pixWriteMem"));
  return real ? real(data, size, pix, format) : 1;
}

}  // extern "C"
